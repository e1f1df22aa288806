# Turns a word list of "DICE<TAB>word" lines into a C++ source holding the words, so that the
# passphrase generator needs no file at run time. Used by core/CMakeLists.txt at configure time.
function(karvola_embed_word_list list_file output_file)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
  file(STRINGS ${list_file} lines)
  set(body "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[0-9]+\t" "" word "${line}")
    if(NOT word MATCHES "^[a-z-]+$")
      message(FATAL_ERROR "${list_file}: '${line}' is no word of lower-case letters")
    endif()
    string(APPEND body "    \"${word}\",\n")
  endforeach()
  file(CONFIGURE OUTPUT ${output_file} CONTENT
"// Generated from core/wordlist/eff_large_wordlist.txt by cmake/EmbedWordList.cmake.
#include \"core/PassphraseGenerator.h\"

namespace {
constexpr std::string_view kWords[] = {
${body}};
}  // namespace

std::span<const std::string_view> PassphraseWordList()
{
    return kWords;
}
" @ONLY)
endfunction()
