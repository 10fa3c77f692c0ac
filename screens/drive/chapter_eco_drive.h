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
// Update states as the full-map screen: 0 decide, 1 frame, 2 compose,
// 3 check, 4 re-route (the hidden screen: 0 and 4).
//
// Beyond the design:
// - the eco screen's trip report on arrival is built from the trip record
//   before it opens (not a report of an earlier trip);
// - the remote zoom and map-mode keys change the view the screen shows
//   (the left view's settings while eMapScreenMode is 2), not always the
//   right view's;
// - until the first frame input is dropped only for kFirstFrameInputBoundMs;
// - the re-route is an update state with a deadline, not a sleep loop;
// - every tick comparison is an unsigned difference (the tick wraps).
#include <cstdint>

#include "screens/drive/drive_base.h"
#include "screens/drive/map_painter.h"

class ChapterFactory;

inline constexpr int32_t kEcoBoardId = 202;
inline constexpr int32_t kHalfBoardId = 203;
inline constexpr int32_t kEcoReroutePopup = 328;
inline constexpr int32_t kHalfReroutePopup = 125;
inline constexpr int32_t kHalfZoomPopup = 103;

// Process-wide: quiet ticks of the eco and half-map screens.
extern int32_t g_ecoQuietTicks;

class ChapterEcoDrive : public BaseChapterDrive {
public:
    explicit ChapterEcoDrive(int32_t chapterId);
    ~ChapterEcoDrive() override;

    void ActiveChapter() override;
    int32_t OnMessage(uint32_t message, uint64_t wParam, int64_t lParam) override;
    void Update() override;
    void DeActiveChapter() override;

    HalfMapPainter& Painter() { return m_painter; }
    int32_t UpdateState() const { return m_updateState; }

protected:
    // The half-map screen's differences.
    struct Kind {
        int32_t reroutePopup;
        int32_t zoomPopup;
        bool half;
    };
    ChapterEcoDrive(int32_t chapterId, const Kind& kind);

    // Activation steps shared with the half-map screen (after the board
    // and the base's activation).
    void ActivateDriving();
    void DeactivateDriving();
    void ResetRedraw();

    Kind m_kind;
    int32_t m_forceRedraw = 1;
    int32_t m_skipPopupCheck = 0;
    uint32_t m_popupTick = 0;
    HalfMapPainter m_painter;
    uint32_t m_activatedTick = 0;
    uint32_t m_updateSerial = 0;
    uint32_t m_serviceTickSerial = 0;
    int32_t m_pendingFix = 0;

private:
    void RunStateMachine();
    void CheckState();
    void StepRerouteState();
    void ControlDispatch(int32_t layoutId, int32_t value, int32_t action, int32_t x, int32_t y);
    void MapMove(int32_t x, int32_t y);
    void Zoom(int direction);
    void HomeOrOffice(bool home);
    bool RunServiceOnce();
    bool ZoomPopupOpen();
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

// Adopts the route of the chosen option when the route screens left the
// drive screen to do it (the resume-route flag), once.
void AdoptRouteOnDriveScreen();

// Registers chapters 4, 31, 32, 33 and 96 and their parts.
void RegisterOtherDriveScreens(ChapterFactory& factory);
