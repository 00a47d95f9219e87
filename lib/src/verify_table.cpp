// The values that each engine build's verification pass must give (verify.h), indexed
// [section][kernel - 1]: the checksums as hexadecimal floating-point literals, exact to the last
// bit, and the operations counted over all batches of each kernel.
//
// Written by the unoptimised build's pass, which rounds every operation on its own, never by
// hand: build/test/tests/verify_test with TB_UPDATE_GOLDEN=1 set writes this file anew (see the
// golden files in CONTRIBUTING.md). A change here belongs with the engine change that explains it.
#include "verify.h"

namespace tamrel {

const ExpectedValues VERIFY_EXPECTED_VALUES = {
    // The checksums.
    {
        // Long loops
        {
            0x1.8f6b32cbb57eap+15,  // kernel 1
            0x1.80ee5b0524e7fp+10,  // kernel 2
            0x1.403bf65c60a70p+3,   // kernel 3
            0x1.33295e08163d0p-1,   // kernel 4
            0x1.1c4ce5b1a394fp+12,  // kernel 5
            0x1.116ec30442817p+12,  // kernel 6
            0x1.dce3a568dca82p+15,  // kernel 7
            0x1.2538b9dea6725p+17,  // kernel 8
            0x1.d09f986d96dddp+16,  // kernel 9
            0x1.1d8f3e1018ea1p+16,  // kernel 10
            0x1.fe1606882e638p+24,  // kernel 11
            -0x1.d151c9dff1500p-11, // kernel 12
            0x1.aa2c1ffc83fa3p+28,  // kernel 13
            0x1.794ba66aa64dcp+31,  // kernel 14
            0x1.2c49c965c717ap+15,  // kernel 15
            0x1.6aa0000000000p+11,  // kernel 16
            0x1.32c50465d7040p+10,  // kernel 17
            0x1.81554b2833f73p+15,  // kernel 18
            0x1.0f18830247420p+9,   // kernel 19
            0x1.cfcb0b8d8f4eep+24,  // kernel 20
            0x1.1070f6c71ed55p+20,  // kernel 21
            0x1.25dc36e02f775p+8,   // kernel 22
            0x1.ea737c5732eacp+14,  // kernel 23
            0x1.f400000000000p+8,   // kernel 24
        },
        // Medium loops
        {
            0x1.06aad1a7ecd6ep+9,   // kernel 1
            0x1.80ee5b0524e7fp+10,  // kernel 2
            0x1.027e9d6639fedp+0,   // kernel 3
            0x1.33295e08163d0p-1,   // kernel 4
            0x1.6f1fc7d6b2ab6p+5,   // kernel 5
            0x1.5943277236856p+6,   // kernel 6
            0x1.3d476e2898cd7p+9,   // kernel 7
            0x1.2538b9dea6725p+17,  // kernel 8
            0x1.d09f986d96dddp+16,  // kernel 9
            0x1.1d8f3e1018ea1p+16,  // kernel 10
            0x1.0c3f7142fbbeep+15,  // kernel 11
            -0x1.f32a7eb598000p-17, // kernel 12
            0x1.d37af6fa97fbcp+26,  // kernel 13
            0x1.c88b2f8f739dcp+24,  // kernel 14
            0x1.2c49c965c717ap+15,  // kernel 15
            0x1.9f40000000000p+10,  // kernel 16
            0x1.16aa430256f40p+10,  // kernel 17
            0x1.8051fd0085d64p+15,  // kernel 18
            0x1.0f18830247420p+9,   // kernel 19
            0x1.e872526775610p+14,  // kernel 20
            0x1.0b2ebea733285p+18,  // kernel 21
            0x1.25dc36e02f775p+8,   // kernel 22
            0x1.cdec5bf2bc751p+14,  // kernel 23
            0x1.9000000000000p+5,   // kernel 24
        },
        // Short loops
        {
            0x1.34688d1da55a2p+5,   // kernel 1
            0x1.3c43b51cca19ep+5,   // kernel 2
            0x1.146921ae82e64p-2,   // kernel 3
            0x1.33295e08163d0p-1,   // kernel 4
            0x1.9760aca0c9165p+1,   // kernel 5
            0x1.1ecc83a769d33p+0,   // kernel 6
            0x1.c750c6f319764p+4,   // kernel 7
            0x1.7213b67233e22p+11,  // kernel 8
            0x1.47fee99e55576p+11,  // kernel 9
            0x1.9cd28e9d084b7p+10,  // kernel 10
            0x1.478f3864dd677p+9,   // kernel 11
            -0x1.0680f574f0000p-20, // kernel 12
            0x1.637da20660e64p+22,  // kernel 13
            0x1.182de020f36adp+21,  // kernel 14
            0x1.124e654c615fbp+10,  // kernel 15
            0x1.5200000000000p+8,   // kernel 16
            0x1.d7961841ee0c9p+4,   // kernel 17
            0x1.e50874df42359p+9,   // kernel 18
            0x1.95d782802ec4bp+3,   // kernel 19
            0x1.2b613d9a14425p+9,   // kernel 20
            0x1.5667b0918451bp+15,  // kernel 21
            0x1.8709d5e83ec1cp+2,   // kernel 22
            0x1.e5088cf92c295p+8,   // kernel 23
            0x1.a000000000000p+3,   // kernel 24
        },
    },
    // The counted operations.
    {
        // Long loops
        {
            70070,  // kernel 1
            51992,  // kernel 2
            36036,  // kernel 3
            33600,  // kernel 4
            40000,  // kernel 5
            23808,  // kernel 6
            127360, // kernel 7
            142560, // kernel 8
            123624, // kernel 9
            61812,  // kernel 10
            22000,  // kernel 11
            24000,  // kernel 12
            32256,  // kernel 13
            44044,  // kernel 14
            33000,  // kernel 15
            26500,  // kernel 16
            63630,  // kernel 17
            87120,  // kernel 18
            47268,  // kernel 19
            52000,  // kernel 20
            252500, // kernel 21
            37774,  // kernel 22
            87120,  // kernel 23
            10000,  // kernel 24
        },
        // Medium loops
        {
            40400,  // kernel 1
            31040,  // kernel 2
            21412,  // kernel 3
            16800,  // kernel 4
            22000,  // kernel 5
            13440,  // kernel 6
            71104,  // kernel 7
            85536,  // kernel 8
            72114,  // kernel 9
            34542,  // kernel 10
            12800,  // kernel 11
            13600,  // kernel 12
            18368,  // kernel 13
            22220,  // kernel 14
            33000,  // kernel 15
            15120,  // kernel 16
            36360,  // kernel 17
            43560,  // kernel 18
            27876,  // kernel 19
            41600,  // kernel 20
            125000, // kernel 21
            24038,  // kernel 22
            54450,  // kernel 23
            6200,   // kernel 24
        },
        // Short loops
        {
            7560,  // kernel 1
            4048,  // kernel 2
            3996,  // kernel 3
            2280,  // kernel 4
            4160,  // kernel 5
            2016,  // kernel 6
            13440, // kernel 7
            16848, // kernel 8
            13260, // kernel 9
            6750,  // kernel 10
            2392,  // kernel 11
            2496,  // kernel 12
            3472,  // kernel 13
            4752,  // kernel 14
            4620,  // kernel 15
            3080,  // kernel 16
            7020,  // kernel 17
            11440, // kernel 18
            5040,  // kernel 19
            9464,  // kernel 20
            50000, // kernel 21
            4080,  // kernel 22
            10010, // kernel 23
            1196,  // kernel 24
        },
    },
};

} // namespace tamrel
