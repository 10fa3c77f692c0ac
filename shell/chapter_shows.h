#pragma once
// How many times each chapter has been shown in this process. A scripted
// run checks with it that a screen was reached even when that screen has
// since handed on by itself (route progress goes on to the route
// information as soon as planning, which runs in real time, is done).
#include <cstdint>

uint32_t TimesChapterShown(int id);
