# Warnings in the project's own code, alike wherever it is built.
#
# With ORV_WERROR on, a warning in any source file of the project's tree (the plug-in's own
# sources, tests, benchmarks and tools) fails the build. The flag goes on those files alone,
# not on their targets: the shared-code target also compiles JUCE's module sources, whose
# warnings stay warnings. JUCE's headers become system headers to the project's files, so
# what a compiler finds in JUCE's code never fails them either. Being set on each file, the
# flag holds on incremental builds too: a file with a warning is never left built.
option(ORV_WERROR "Fail the build on a warning in the project's own sources" OFF)

# Call once every target exists. root: the project's tree; juceModules: JUCE's modules folder.
function(orv_werror_project_sources root juceModules)
    if(NOT ORV_WERROR)
        return()
    endif()

    # JUCE's modules, and the VST3 SDK that comes with them, which the project's code also
    # includes from.
    set(options -Werror "-isystem${juceModules}")
    set(vst3 "${juceModules}/juce_audio_processors/format_types/VST3_SDK")
    if(IS_DIRECTORY "${vst3}")
        list(APPEND options "-isystem${vst3}")
    endif()

    set(directories "${CMAKE_SOURCE_DIR}")
    while(directories)
        list(POP_FRONT directories directory)
        get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
        list(APPEND directories ${subdirectories})

        get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(type ${target} TYPE)
            if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
                continue()
            endif()

            get_target_property(sources ${target} SOURCES)
            get_target_property(targetDir ${target} SOURCE_DIR)
            foreach(source IN LISTS sources)
                if(source MATCHES "\\$<" OR NOT source MATCHES "\\.(c|cc|cpp|cxx)$")
                    continue()
                endif()
                cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${targetDir}" NORMALIZE OUTPUT_VARIABLE path)
                cmake_path(IS_PREFIX root "${path}" NORMALIZE inTree)
                cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${path}" NORMALIZE generated)
                if(NOT inTree OR generated)
                    continue()
                endif()

                get_property(current SOURCE "${path}" TARGET_DIRECTORY ${target} PROPERTY COMPILE_OPTIONS)
                if(NOT "-Werror" IN_LIST current)
                    set_property(SOURCE "${path}" TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS ${options})
                endif()
            endforeach()
        endforeach()
    endwhile()
endfunction()
