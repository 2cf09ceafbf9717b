// The source the Windows-only targets' precompiled header is built with (TervaneCompiler.cmake).
