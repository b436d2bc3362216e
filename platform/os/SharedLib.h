#pragma once
// A shared library loaded at its first use, by its soname, so that a program
// loads what only printing, mail, export or a PostgreSQL connection need (and
// all they pull in) when it first prints, mails, exports or connects. The
// caller includes the library's header for its declarations and takes each
// function typed as declared there; a library or function that cannot be had
// throws std::runtime_error naming it.
//
//   os::SharedLib &curl() { static os::SharedLib lib("libcurl.so.4"); return lib; }
//   CURL *h = curl().fn<decltype(&::curl_easy_init)>("curl_easy_init")();
#include <dlfcn.h>

#include <mutex>
#include <stdexcept>
#include <string>

namespace os {

class SharedLib {
public:
    explicit SharedLib(const char *soname) : soname_(soname) {}
    SharedLib(const SharedLib &) = delete;
    SharedLib &operator=(const SharedLib &) = delete;

    template <typename F>
    F fn(const char *name)
    {
        return reinterpret_cast<F>(symbol(name));
    }

    void *symbol(const char *name)
    {
        std::call_once(once_, [this] {
            handle_ = dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
            if (!handle_) error_ = dlerror();
        });
        if (!handle_) throw std::runtime_error("Cannot load " + std::string(soname_) + ": " + error_);
        void *f = dlsym(handle_, name);
        if (!f) throw std::runtime_error(std::string(soname_) + " has no " + name);
        return f;
    }

private:
    const char *soname_;
    void *handle_ = nullptr;
    std::string error_;
    std::once_flag once_;
};

}  // namespace os
