#pragma once
// Three small services of the guidance step that may each hand the voice
// service one sentence id per update: the driver's own theme points and
// registered places (announced once when the car comes within 300 m of one,
// again only after it has left the point's 1000 m circle), and the slogan
// of the city, county or district the car has just entered. Main thread
// only.
#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/coords.h"

// The stored points a point service reads: how many there are, and the
// kind and position of point i (1, or 0 when it cannot be read).
struct SvcPointSource {
    std::function<int()> count;
    std::function<int(int index, int32_t* kind, MapPoint* position)> read;
};
// The driver's theme points and registered places (their voice choice is
// the kind).
SvcPointSource MyThemePointSource();
SvcPointSource RegDestPointSource();

// A point near the car (24 bytes as the service keeps it).
struct SvcPointCandidate {
    int32_t bServiceDone = 0;
    int32_t m_nThemeDataIdx = 0;
    int32_t m_nAlramIndex = 0;
    int32_t nDistance = 0;
    MapPoint wpt{};
};
static_assert(sizeof(SvcPointCandidate) == 24);

// One shape for both point services; the kind-to-sentence map and the
// capacity step differ.
class CMgrUserPointServiceBase {
public:
    static constexpr int32_t kCandidateM = 1000;
    static constexpr int32_t kAnnounceM = 300;

    virtual ~CMgrUserPointServiceBase() = default;
    // Takes the store; 0 without one.
    int Init(SvcPointSource source);
    // 1 with a sentence id when a point is due, else 0.
    int Check(int32_t x, int32_t y, int32_t* sentenceId);
    void Release();

    int Capacity() const { return m_capacity; }

protected:
    CMgrUserPointServiceBase(int capacityStep, bool traceEntries)
        : m_step(capacityStep), m_traceEntries(traceEntries) {}
    virtual int32_t SentenceOfKind(int32_t kind) const = 0;

private:
    int m_step;
    bool m_traceEntries;
    SvcPointSource m_source;
    int m_capacity = 0;
    int m_storeCount = 0;
    std::vector<SvcPointCandidate> m_current;
    std::vector<SvcPointCandidate> m_previous;
};

class CMgrUserThemeService : public CMgrUserPointServiceBase {
public:
    CMgrUserThemeService() : CMgrUserPointServiceBase(20, true) {}
    int Init() { return CMgrUserPointServiceBase::Init(MyThemePointSource()); }
    using CMgrUserPointServiceBase::Init;
    static int32_t SentenceOf(int32_t kind);

protected:
    int32_t SentenceOfKind(int32_t kind) const override { return SentenceOf(kind); }
};

class CMgrUserPoiService : public CMgrUserPointServiceBase {
public:
    CMgrUserPoiService() : CMgrUserPointServiceBase(200, false) {}
    int Init() { return CMgrUserPointServiceBase::Init(RegDestPointSource()); }
    using CMgrUserPointServiceBase::Init;
    static int32_t SentenceOf(int32_t kind);

protected:
    int32_t SentenceOfKind(int32_t kind) const override { return SentenceOf(kind); }
};

class CMgrLocalSloganService {
public:
    static constexpr int kHistory = 10;
    static constexpr double kRepeatS = 1800.0;

    // The slogan sentence of an administrative area code (0 for none).
    static int32_t SloganOf(int32_t areaCode);

    void Init();
    // The slogan to announce at time t (seconds), or 0.
    int32_t Check(int32_t areaCode, int32_t x, int32_t y, double timeS);

private:
    struct Entry {
        int32_t id = 0;
        int32_t x = 0;
        int32_t y = 0;
        double timeS = 0.0;
    };
    Entry m_history[kHistory];
    int m_count = 0;
    int32_t m_current = 0;
};
