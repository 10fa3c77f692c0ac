#pragma once
// The news screens' text rules, one per broadcaster: how a headline becomes
// a list row and how an item's text becomes the lines of the text area.
#include <string>

// A headline as a list row: at most 128 characters, each carriage return a
// space.
std::u16string NewsRowTitle(const std::u16string& title);

// The first broadcaster's item text: a leading carriage return, space,
// carriage return dropped; carriage returns become line feeds; doubled line
// feeds are folded (twice over); one trailing line feed dropped.
std::u16string NewsDetailTextYTN(std::u16string text);

// The second broadcaster's item text: "<br><br>" and then "<br>" become one
// line feed; a line feed at the very end becomes a space.
std::u16string NewsDetailTextMBC(std::u16string text);

// Pages of a text area: total / per page, rounded up (0 for no lines).
int NewsPageCount(int totalLines, int linesPerPage);
