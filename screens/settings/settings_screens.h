#pragma once
// The screens of the settings, menu and information group that exist.
class ChapterFactory;

void RegisterSettingsScreens(ChapterFactory& factory);
