// The source the test programs' precompiled header is built with (TervaneTesting.cmake).
