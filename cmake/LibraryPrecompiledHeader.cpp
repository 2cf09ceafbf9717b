// The source the libraries' precompiled header is built with (TervaneCompiler.cmake).
