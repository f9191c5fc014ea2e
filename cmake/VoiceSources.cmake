# The voice and its rendering passes (paths from the project's root), and the options they are
# built with, alike wherever the engine is built.
#
# The passes select between values computed on both sides; without trapping-math the compiler
# may turn those selects into vector blends. Results are unchanged. Their 256-bit vectors
# appear only in inlined code, never in a call between functions built for different
# processors, so the note the compiler makes about their calling convention is moot. Clang
# checks that convention at every call that passes or returns one, inlined or not, and refuses
# such a call from a function built for AVX to one that is not: so each AVX2 function of the
# passes hands only pointers and numbers to an always inlined body, whose own calls pass
# vectors between functions alike.
set(ORV_VOICE_SOURCES
    engine/Voice.cpp
    engine/voice/ControlLanes.cpp
    engine/voice/ControlPass.cpp
    engine/voice/EnvelopeLanes.cpp
    engine/voice/FilterPass.cpp
    engine/voice/OscillatorLanes.cpp
    engine/voice/OscillatorPass.cpp
    engine/voice/OutputMix.cpp
    engine/voice/TuningPass.cpp)

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(ORV_VOICE_OPTIONS -fno-trapping-math -Wno-psabi)
elseif(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(ORV_VOICE_OPTIONS -Wno-psabi)
endif()
