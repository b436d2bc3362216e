// Test helper: writes its arguments after the first, each ended by a NUL byte,
// to the file named by the first; the file appears complete or not at all.
#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    const std::string target = argv[1];
    const std::string part = target + ".part";
    {
        std::ofstream out(part, std::ios::binary);
        for (int i = 2; i < argc; ++i) {
            out << argv[i];
            out.put('\0');
        }
        if (!out)
            return 1;
    }
    return std::rename(part.c_str(), target.c_str()) == 0 ? 0 : 1;
}
