/*
 * Releases the draw thread's owned objects under the object's lock. The preview course is kept
 * behind its own mutex, separate from that lock.
 */
#include "settings/module_draw.h"

CMgrConfigModuleDraw::CMgrConfigModuleDraw() = default;

CMgrConfigModuleDraw::~CMgrConfigModuleDraw() { ReleaseDrawObjects(); }

void CMgrConfigModuleDraw::ReleaseDrawObjects() {
    MgrLock hold(m_lock);
    for (DrawOwnedObject& object : drawObjects) object.Reset();
    styleObject.Reset();
    secondStyleObject.Reset();
}

void CMgrConfigModuleDraw::SetPreviewCourse(const _tagUISTRUCT_COURSEINFO& body) {
    std::lock_guard<std::mutex> hold(m_previewLock);
    m_previewCourse = body;
    m_hasPreview = true;
}

void CMgrConfigModuleDraw::ClearPreviewCourse() {
    std::lock_guard<std::mutex> hold(m_previewLock);
    // The stored course stays in memory. Only the flag is cleared, so GetPreviewCourse reports
    // none and copies nothing.
    m_hasPreview = false;
}

bool CMgrConfigModuleDraw::GetPreviewCourse(_tagUISTRUCT_COURSEINFO* out) const {
    std::lock_guard<std::mutex> hold(m_previewLock);
    // A null out still reports whether a preview is set.
    if (m_hasPreview && out) *out = m_previewCourse;
    return m_hasPreview;
}
