# JUCE's LV2 description always names the manufacturer's mailbox, as an empty IRI when no
# e-mail address is set; an empty IRI stands for the file itself, so hosts would show the
# bundle's own dsp.ttl as the author's e-mail. The manufacturer has no public address, so
# the property goes.
#
#   cmake -Dbundle=<path to Orvell2.lv2> -P DropEmptyMailbox.cmake

file(GLOB descriptions "${bundle}/*.ttl")
foreach(description IN LISTS descriptions)
    file(READ "${description}" text)
    string(REGEX REPLACE "[ \t]*foaf:mbox <> ;\n" "" edited "${text}")
    if(NOT edited STREQUAL text)
        file(WRITE "${description}" "${edited}")
    endif()
endforeach()
