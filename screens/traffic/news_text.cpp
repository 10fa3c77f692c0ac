/*
 * Turns news headlines and item texts into the strings the news screens show, with one text rule
 * per broadcaster, and counts the pages a text area needs.
 */
#include "screens/traffic/news_text.h"

namespace {

void ReplaceAll(std::u16string& text, const std::u16string& from, const std::u16string& to) {
    // Each search resumes after the inserted text, so one pass does not fold runs completely:
    // "\n\n\n\n" becomes "\n\n" after one pass and "\n" after the second, which is why the first
    // broadcaster's rule runs it twice.
    for (size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

std::u16string NewsRowTitle(const std::u16string& title) {
    std::u16string row = title.substr(0, 128);
    for (char16_t& c : row)
        if (c == u'\r') c = u' ';
    return row;
}

std::u16string NewsDetailTextYTN(std::u16string text) {
    if (text.rfind(u"\r \r", 0) == 0) text.erase(0, 3);
    for (char16_t& c : text)
        if (c == u'\r') c = u'\n';
    ReplaceAll(text, u"\n\n", u"\n");
    ReplaceAll(text, u"\n\n", u"\n");
    if (!text.empty() && text.back() == u'\n') text.pop_back();
    return text;
}

std::u16string NewsDetailTextMBC(std::u16string text) {
    ReplaceAll(text, u"<br><br>", u"\n");
    ReplaceAll(text, u"<br>", u"\n");
    if (!text.empty() && text.back() == u'\n') text.back() = u' ';
    return text;
}

int NewsPageCount(int totalLines, int linesPerPage) {
    if (totalLines <= 0 || linesPerPage <= 0) return 0;
    return (totalLines + linesPerPage - 1) / linesPerPage;
}
