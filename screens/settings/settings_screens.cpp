#include "screens/settings/settings_screens.h"

#include "shell/chapter_manager.h"

void RegisterSettingsScreens(ChapterFactory& /*factory*/) {}
