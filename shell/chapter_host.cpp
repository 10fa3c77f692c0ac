/*
 * Wraps one ChapterManager behind the shell's chapter interface, forwarding input, chapter events,
 * updates and current-chapter queries to it; each MakeProgramChapters call makes a new wrapper.
 */
#include "shell/chapter_host.h"

#include "shell/chapter_manager.h"

namespace {

class ChapterManagerHost : public ShellChapters {
public:
    // A null table means the program's own transition table; the manager starts on kChapterStartId
    // with no chapter object yet, so input and updates do nothing until a row makes one.
    ChapterManagerHost() : m_manager(nullptr, kChapterStartId) {}
    int CurrentChapterId() const override { return m_manager.GetCurrentChapterId(); }
    const BaseChapter* CurrentChapter() const override { return m_manager.GetCurrentChapter(); }
    uint32_t LastSwitchTick() const override { return m_manager.GetLastSwitchTick(); }
    void DispatchInput(uint32_t message, uint64_t wParam, int64_t lParam) override {
        m_manager.DispatchInput(message, wParam, lParam);
    }
    void OnChapterEvent(int event) override { m_manager.OnChapterEvent(event); }
    void Update() override { m_manager.UpdateCurrent(); }

private:
    ChapterManager m_manager;
};

}  // namespace

std::unique_ptr<ShellChapters> MakeProgramChapters() { return std::make_unique<ChapterManagerHost>(); }
