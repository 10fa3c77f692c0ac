// A walk of the whole transition table: from the start state, under each
// start mode and broadcaster setting, every event is tried on every chapter
// reached so far (breadth first, each chapter by the shortest event sequence
// found), until nothing new is reached. Every chapter id the table names
// must be reached, except the ones listed below with the reason; and from
// every chapter reached, home (148) or back (90, repeated) must lead to a
// map screen, except the screens that leave by their own events.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/system_settings.h"
#include "shell/chapter_manager.h"
#include "shell/main_queue.h"

namespace {

class QuietChapter : public BaseChapter {
public:
    using BaseChapter::BaseChapter;
    void ActiveChapter() override {}
    int32_t OnMessage(uint32_t, uint64_t, int64_t) override { return 0; }
    void Update() override {}
    void DeActiveChapter() override {}
};

// Ids the table names that no sequence of events reaches, and why.
const std::map<int32_t, const char*> kUnreachable = {
    {7, "a block of its own (std) but no row of any block leads to it"},
    {8, "a block of its own (std) but no row of any block leads to it"},
};

// Screens that neither home nor back leave: they move on by their own
// events.
const std::map<int32_t, const char*> kLeaveByThemselves = {
    {3, "the start notice: event 23 (or 1) after its time-out"},
    {5, "the demonstration start: event 1 after its time-out"},
    {18, "route progress: its results 17, 18, 19 and 21 (18 and 19 pop to the bottom map screen)"},
};

const std::set<int32_t> kMapScreens = {4, 16, 31, 32, 33, 95, 96};

int SettingIndex(const char* key) {
    for (int i = 0; i <= SYS_ITEM_COUNT; ++i)
        if (const char* name = GetSystemSettingKey(i); name && std::strcmp(name, key) == 0) return i;
    return -1;
}

struct Reached {
    int config = 0;
    std::vector<int32_t> path;  // after the start event 0
};

class ChapterWalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(ChapterTransitionTable(), nullptr);
        for (const ChapterTransition* row = ChapterTransitionTable(); row->fromId != 0; ++row) {
            for (int32_t id : {row->fromId, row->toId, row->popUntilId})
                if (id > kChapterStartId) m_named.insert(id);
            if (row->event != kChapterAnyEvent) m_events.insert(row->event);
        }
        m_events.insert(77777);  // an event no row names
        for (int32_t id : m_named)
            m_factory.Register(id, [](int32_t chapterId) { return std::make_unique<QuietChapter>(chapterId); });
        // The start modes and the two broadcaster families.
        m_configs.resize(4);
        m_configs[1].SetInt(SYS_DEMO, 1);
        m_configs[2].SetInt(SYS_HIDEMODE, 1);
        m_configs[3].SetInt(SettingIndex("TPEGMBC"), 1);
    }
    void TearDown() override {
        SetSystemSettingsSource(nullptr);
        MainQueue::Instance().Clear();
    }

    std::unique_ptr<ChapterManager> Replay(int config, const std::vector<int32_t>& path) {
        SetSystemSettingsSource(&m_configs[static_cast<size_t>(config)]);
        auto manager = std::make_unique<ChapterManager>(nullptr, kChapterStartId, &m_factory);
        manager->OnChapterEvent(0);
        for (int32_t e : path) manager->OnChapterEvent(e);
        return manager;
    }

    std::map<int32_t, Reached> Walk() {
        std::map<int32_t, Reached> reached;
        for (int config = 0; config < static_cast<int>(m_configs.size()); ++config) {
            std::deque<std::vector<int32_t>> open{{}};
            std::set<int32_t> ids;
            while (!open.empty()) {
                const std::vector<int32_t> path = open.front();
                open.pop_front();
                const int32_t at = Replay(config, path)->GetCurrentChapterId();
                if (!ids.insert(at).second && !path.empty()) continue;
                if (!reached.count(at)) reached[at] = {config, path};
                for (int32_t e : m_events) {
                    std::vector<int32_t> next = path;
                    next.push_back(e);
                    const int32_t to = Replay(config, next)->GetCurrentChapterId();
                    if (!ids.count(to)) open.push_back(next);
                }
            }
        }
        return reached;
    }

    std::set<int32_t> m_named;
    std::set<int32_t> m_events;
    ChapterFactory m_factory;
    std::vector<FixedSystemSettings> m_configs;
};

TEST_F(ChapterWalkTest, EveryChapterIsReachedAndLeadsBackToTheMap) {
    const std::map<int32_t, Reached> reached = Walk();
    std::string unreachable;
    for (int32_t id : m_named) {
        if (reached.count(id)) {
            EXPECT_FALSE(kUnreachable.count(id)) << id << " is reached after all";
            continue;
        }
        unreachable += " " + std::to_string(id);
        EXPECT_TRUE(kUnreachable.count(id)) << "chapter " << id << " cannot be reached";
    }
    std::printf("chapters no event sequence reaches:%s\n", unreachable.c_str());
    for (const auto& [id, why] : kUnreachable) std::printf("  %d: %s\n", id, why);

    for (const auto& [id, how] : reached) {
        if (id == kChapterStartId) continue;
        SCOPED_TRACE("chapter " + std::to_string(id));
        EXPECT_TRUE(m_named.count(id));
        std::unique_ptr<ChapterManager> manager = Replay(how.config, how.path);
        ASSERT_EQ(manager->GetCurrentChapterId(), id);
        ASSERT_NE(manager->GetCurrentChapter(), nullptr);
        manager->OnChapterEvent(kChapterEventHome);
        for (int i = 0; i <= ChapterManager::kStackDepth && !kMapScreens.count(manager->GetCurrentChapterId()); ++i)
            manager->OnChapterEvent(kChapterEventBack);
        const bool home = kMapScreens.count(manager->GetCurrentChapterId()) != 0;
        if (kLeaveByThemselves.count(id)) {
            EXPECT_FALSE(home) << "leaves by home or back after all";
        } else {
            EXPECT_TRUE(home) << "stuck on " << manager->GetCurrentChapterId();
        }
    }
}

// The design's table has 1006 rows in 156 blocks; the start notice's block
// has one row more (3: 23=16, the event the notice posts), and so has the
// course-theme screen's (56: 58 opens a sub-course over its course). Each
// block's rows stand together.
TEST_F(ChapterWalkTest, TableHasEveryBlockAndRow) {
    EXPECT_EQ(ChapterTransitionRowCount(), 1008);
    std::vector<int32_t> blocks;
    for (const ChapterTransition* row = ChapterTransitionTable(); row->fromId != 0; ++row)
        if (blocks.empty() || blocks.back() != row->fromId) blocks.push_back(row->fromId);
    EXPECT_EQ(blocks.size(), 156u);
    EXPECT_EQ(std::set<int32_t>(blocks.begin(), blocks.end()).size(), blocks.size());
    ChapterTransition row;
    EXPECT_FALSE(ParseChapterRow(6, "94^^+95?on99", row));
    EXPECT_FALSE(ParseChapterRow(6, "12+18!B7", row));
    EXPECT_FALSE(ParseChapterRow(6, "=16", row));
    ASSERT_TRUE(ParseChapterRow(31, "32^16=33?!on33", row));
    EXPECT_EQ(row.type, kRowPopUntilReplace);
    EXPECT_EQ(row.popUntilId, 16);
    EXPECT_EQ(row.toId, 33);
    EXPECT_NE(row.guard, nullptr);
}

// Rows that never apply: an earlier row of their block without a guard
// takes the same event. In the half map's block (31) the plain 94^^+95
// comes first, so the eco-driving variant (96 when 33 is stacked) is never
// chosen from there.
TEST_F(ChapterWalkTest, ShadowedRowsAreOnlyTheKnownOnes) {
    std::vector<std::pair<int32_t, int32_t>> shadowed;  // (from id, row index in its block)
    int32_t block = 0;
    int index = 0;
    std::set<int32_t> covered;
    bool anyCovered = false;
    for (const ChapterTransition* row = ChapterTransitionTable(); row->fromId != 0; ++row) {
        if (row->fromId != block) {
            block = row->fromId;
            index = 0;
            covered.clear();
            anyCovered = false;
        }
        if (anyCovered || covered.count(row->event)) shadowed.emplace_back(block, index);
        if (!row->guard) {
            if (row->event == kChapterAnyEvent)
                anyCovered = true;
            else
                covered.insert(row->event);
        }
        ++index;
    }
    // 31: "94^^+95?!on33" and "94^^+96?on33", rows 32 and 33 of the block.
    const std::vector<std::pair<int32_t, int32_t>> expected = {{31, 32}, {31, 33}};
    EXPECT_EQ(shadowed, expected);
}

}  // namespace
