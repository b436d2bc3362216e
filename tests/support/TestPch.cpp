// The object the shared precompiled headers are made with.
