#pragma once
// The places family registers its chapters with the program's factory.
class ChapterFactory;

void RegisterPlacesScreens(ChapterFactory& factory);
