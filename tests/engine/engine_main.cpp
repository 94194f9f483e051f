// Runs the engine tests on the instruction set named by --instruction-set=NAME
// (every engine the tests create then uses its kernels), or on the widest one
// this CPU runs. For a set this CPU cannot run nothing runs, and the line
// printed marks the test as skipped for ctest.

#include "engine/engine_kernels.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    const char* prefix = "--instruction-set=";
    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp (argv[i], prefix, std::strlen (prefix)) != 0)
            continue;

        const std::string name = argv[i] + std::strlen (prefix);
        bool known = false;
        for (const auto set : { InstructionSet::portable, InstructionSet::sse2, InstructionSet::avx2, InstructionSet::avx512, InstructionSet::neon })
        {
            if (name != nameOf (set))
                continue;
            known = true;
            if (! isSupported (set))
            {
                std::printf ("[  SKIPPED ] this CPU cannot run %s\n", name.c_str());
                return 0;
            }
            setDefaultInstructionSetForTesting (set);
        }
        if (! known)
        {
            std::fprintf (stderr, "unknown instruction set: %s\n", name.c_str());
            return 2;
        }
    }

    return RUN_ALL_TESTS();
}
