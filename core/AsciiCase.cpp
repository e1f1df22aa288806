/*
 * Copies the text and folds each byte with FoldAsciiCase; bytes outside 'A'..'Z' pass through
 * unchanged.
 */
#include "core/AsciiCase.h"

#include <algorithm>

std::string FoldCase(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), FoldAsciiCase);
    return result;
}
