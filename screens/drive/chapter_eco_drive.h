#pragma once
// The other driving screens, built like the full-map drive screen
// (chapter_drive.h) where they do not differ:
//
//   ChapterEcoDrive   chapters 33 and 96: one map view in the left half
//                     (board 202) with the eco parts beside it; 96 is the
//                     same screen in route simulation (no re-route check);
//   ChapterHalfDrive  chapter 31: the program's window shrunk to the left
//                     half of the screen (board 203) while another program
//                     shows beside it; every deactivation restores it;
//   ChapterHideDrive  chapters 4 and 32: no board, the window hidden; the
//                     periodic services, the re-route and the notices to
//                     the other programs (turn, speed mark, speed) go on.
//
// The eco and half-map screens share the map screens' update, touch and
// keys (map_drive_screen.h); the hidden screen has update states 0 and 4
// and the re-route of every driving screen (drive_base.h).
//
// Beyond the design:
// - the eco screen's trip report on arrival is built from the trip record
//   before it opens (not a report of an earlier trip);
// - the remote zoom and map-mode keys change the view the screen shows
//   (the left view's settings while eMapScreenMode is 2), not always the
//   right view's;
// - the hidden screen follows its re-route on every tick while the
//   periodic services go on, and stops it when it is left;
// - every tick comparison is an unsigned difference (the tick wraps).
#include <cstdint>

#include "screens/drive/map_drive_screen.h"
#include "screens/drive/map_painter.h"

class ChapterFactory;

inline constexpr int32_t kEcoBoardId = 202;
inline constexpr int32_t kHalfBoardId = 203;
inline constexpr int32_t kEcoReroutePopup = 328;
inline constexpr int32_t kHalfReroutePopup = 125;
inline constexpr int32_t kHalfZoomPopup = 103;

// Process-wide: quiet ticks of the eco and half-map screens.
extern int32_t g_ecoQuietTicks;

class ChapterEcoDrive : public MapDriveScreen {
public:
    explicit ChapterEcoDrive(int32_t chapterId);
    ~ChapterEcoDrive() override;

    void ActiveChapter() override;
    void DeActiveChapter() override;

    HalfMapPainter& Painter() { return m_painter; }

protected:
    // The half-map screen's differences.
    ChapterEcoDrive(int32_t chapterId, int32_t reroutePopup, int32_t zoomPopup, bool half);

    MapScreenPainter& ScreenPainter() override { return m_painter; }
    void PrepareMapControl() override;
    void ControlDispatch(int32_t layoutId, int32_t value, int32_t action, int32_t x, int32_t y) override;
    bool OnScreenMessage(uint32_t message, uint64_t wParam, int64_t lParam) override;
    bool ZoomsLeftView() override;
    void OnArrival() override;

    bool m_half;
    HalfMapPainter m_painter;

private:
    void MapMove(int32_t x, int32_t y);
};

class ChapterHalfDrive : public ChapterEcoDrive {
public:
    ChapterHalfDrive();
    ~ChapterHalfDrive() override;
    void ActiveChapter() override;
    void DeActiveChapter() override;
};

class ChapterHideDrive : public BaseChapterDrive {
public:
    explicit ChapterHideDrive(int32_t chapterId);
    ~ChapterHideDrive() override;

    void ActiveChapter() override;
    int32_t OnMessage(uint32_t message, uint64_t wParam, int64_t lParam) override;
    void Update() override;
    void DeActiveChapter() override;

    int32_t UpdateState() const { return m_updateState; }

private:
    void SendNotices();
};

// Registers chapters 4, 31, 32, 33 and 96 and their parts.
void RegisterOtherDriveScreens(ChapterFactory& factory);
