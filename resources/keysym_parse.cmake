# vestrik_parse_keysyms(HEADER OUT_PAIRS): reads the X11 keysymdef.h and returns a sorted list of
# "kkkk:uuuu" entries (4 hex digits each), one per legacy keysym 0x0100-0x20ff that the header annotates
# with a Unicode code point. Annotations in parentheses (correspondences the header calls approximate)
# are kept: the key still produces that character. Where several names share a keysym, the first
# annotated one wins, as the header asks. Lines without an annotation ("deprecated" aliases, keysyms
# with no character) give nothing.
function(vestrik_parse_keysyms header out_pairs)
  file(STRINGS "${header}" lines
       REGEX "^#define XK_[A-Za-z0-9_]+[ \t]+0x[0-9a-fA-F]+[ \t]*/\\*[ (]U\\+[0-9A-Fa-f]+ ")
  set(pairs "")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "0x([0-9a-fA-F]+)[ \t]*/\\*[ (]U\\+([0-9A-Fa-f]+) " match "${line}")
    math(EXPR keysym "0x${CMAKE_MATCH_1}")
    math(EXPR code "0x${CMAKE_MATCH_2}")
    if(keysym LESS 256 OR keysym GREATER 8447 OR DEFINED seen_${keysym})
      continue()
    endif()
    if(code GREATER 65535)
      message(FATAL_ERROR "${header}: keysym ${CMAKE_MATCH_1} maps to U+${CMAKE_MATCH_2}, beyond 16 bits")
    endif()
    set(seen_${keysym} 1)
    set(entry "")
    foreach(value ${keysym} ${code})
      math(EXPR hex "${value}" OUTPUT_FORMAT HEXADECIMAL)
      string(SUBSTRING "${hex}" 2 -1 hex)
      string(TOLOWER "${hex}" hex)
      string(LENGTH "${hex}" digits)
      math(EXPR pad "4 - ${digits}")
      string(REPEAT "0" ${pad} zeros)
      string(APPEND entry ":${zeros}${hex}")
    endforeach()
    string(SUBSTRING "${entry}" 1 -1 entry)
    list(APPEND pairs "${entry}")
  endforeach()
  list(SORT pairs)
  set(${out_pairs} "${pairs}" PARENT_SCOPE)
endfunction()

# Fewer or many more pairs than the long-stable legacy set means the header is not what we expect.
set(VESTRIK_KEYSYM_PAIRS_MIN 700)
set(VESTRIK_KEYSYM_PAIRS_MAX 900)
