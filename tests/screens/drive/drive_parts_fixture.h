#pragma once
// The drive screen's board (201) of the demo UI in a headless board host,
// with a guidance view and a guidance panel mode of the test's own, for
// the tests of the parts drawn over the map. Pictures of the board are
// compared with goldens under tests/screens/drive/golden.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "render/dib_image.h"
#include "screens/drive/drive_guide_view.h"
#include "screens/drive/scene_handler.h"
#include "settings/ui_setting.h"
#include "shell/board_helper.h"
#include "shell/periodic_links.h"
#include "shell/shell_services.h"
#include "support/golden_ppm.h"
#include "tests/shell/shell_board_fixture.h"
#include "shell/route_course_helpers.h"
#include "shell/ui_format.h"
#include "uikit/ctrl_value.h"
#include "uikit/image_resource.h"

namespace drivetest {

// Guidance points of a readable motorway: name, type, flags, metres from
// the origin, seconds from the origin, road id.
struct PointRow {
    const char16_t* name;
    int32_t type;
    uint32_t flags;
    int32_t measureM;
    int32_t measureS;
    int32_t roadId;
};

inline std::shared_ptr<DriveGuideRouteTable> MakeTable(std::initializer_list<PointRow> rows) {
    auto table = std::make_shared<DriveGuideRouteTable>();
    for (const PointRow& r : rows) {
        DriveGuidePointRow p;
        p.name = r.name;
        p.exitName = r.name;
        p.directionName = r.name;
        p.type = r.type;
        p.flags = r.flags;
        p.measureM = r.measureM;
        p.measureS = r.measureS;
        p.roadId = r.roadId;
        table->points.push_back(p);
    }
    return table;
}

// Guidance showing the exit 별빛IC's sign (20300110, part 1) as the
// junction picture: the parts look its pictures up by that name.
class ExitSignLinks : public PeriodicLinks {
public:
    GuidanceSnapshot Guidance() override {
        GuidanceSnapshot g;
        g.crossImageId = 20300110;
        g.crossImageSub = 1;
        return g;
    }
};

class DrivePartsTest : public shelltest::ShellBoardTest {
protected:
    // The demo UI with test fonts that also hold the names the tests show.
    static void SetUpTestSuite() {
        s_dir = new testsupport::TempDir();
        std::string error;
        ASSERT_TRUE(WriteRoot(s_dir->Path(), &error)) << error;
        s_texts = new MgrText();
        const std::string ui = s_dir->Path() + "/UI";
        s_texts->Init(std::u16string(ui.begin(), ui.end()).c_str(), 0);
        NvRegisterStandardControls();
    }
    static bool WriteRoot(const std::string& root, std::string* error) {
        std::string text;
        if (!uiwriter::ReadDemoUiText(text, error)) return false;
        uiwriter::UiSource source;
        if (!uiwriter::ParseUiSource(text, source, error) ||
            !uitest::WriteUiResourcesOnce(source, text, root, error) ||
            !settingswriter::WriteDemoSettings(root, error))
            return false;
        std::string texts;
        for (const char* name : {"text_general.txt", "text_map.txt"}) {
            std::vector<uint8_t> table;
            if (platform::ReadWholeFile(root + "/UI/" + name, table)) texts.append(table.begin(), table.end());
        }
        std::string extra;
        platform::Utf16ToCp949(u"한빛역누리시장대로하늘고속도로IC휴게소요금새벽JC바다시내하나둘끝출구()0123456789kmm:/.", extra);
        if (!uitest::MakeTestFonts(root, texts + extra)) {
            *error = "test fonts";
            return false;
        }
        return true;
    }

    void SetUp() override {
        StartHost();
        BoardHelper::SetHost(m_host.get());
        ASSERT_EQ(m_host->LoadBoard(201), 1);
        SetDriveGuideViewForTest(&view);
        SetActiveGuidePanel(&panel);
        SetCurrentTickCount(100000);
        if (CMgrConfigUISetting* ui = CMgrConfigUISetting::Instance()) {
            m_savedUi = ui->Record();
            ui->Record().eDestInfoMode = 1;
            ui->Record().bOverSpeedSign = 1;
            ui->Record().eMapScreenMode = 3;
            ui->Record().eNaviMode = 1;
        }
    }
    void TearDown() override {
        if (CMgrConfigUISetting* ui = CMgrConfigUISetting::Instance()) ui->Record() = m_savedUi;
        SetDriveGuideViewForTest(nullptr);
        SetActiveGuidePanel(nullptr);
        ClearCurrentTickCount();
        BoardHelper::SetHost(nullptr);
        ShellBoardTest::TearDown();
    }

    SceneHandler* Part(const char* name) { return FindSceneHandler(name); }
    // Activates the parts for a chapter and runs one update of each.
    void Activate(std::initializer_list<const char*> names, int32_t chapter = 16) {
        m_parts.clear();
        for (const char* n : names) {
            SceneHandler* h = Part(n);
            ASSERT_NE(h, nullptr) << n;
            h->Activate(chapter);
            m_parts.push_back(h);
        }
        m_chapter = chapter;
    }
    void Update() {
        for (SceneHandler* h : m_parts) h->Update({m_chapter, nullptr, 1});
    }
    int Press(int32_t layoutId) {
        for (SceneHandler* h : m_parts)
            if (const int r = h->OnControlEvent({m_chapter, nullptr, layoutId, 0, 2})) return r;
        return 0;
    }
    void Deactivate() {
        for (SceneHandler* h : m_parts) h->OnDeactivate(m_chapter);
    }
    void Tick(uint32_t ms) { SetCurrentTickCount(CurrentTickCount() + ms); }

    // The panel mode from the guidance inputs (highway 256, junction view 2,
    // second panel 64 on this board's reference controls).
    void SetPanel(bool highway, bool junction = false, bool second = false) {
        GuidePanelInputs in;
        in.highwayPanel = highway ? 1 : 0;
        in.junctionValid = junction ? 1 : 0;
        in.junctionKind = junction ? 1 : 0;
        in.junctionId = 12000001;
        in.secondPanel = second ? 1 : 0;
        in.secondPanelId = 5;
        in.junctionImageExists = [](int, int32_t) { return true; };
        panel.Update(in);
    }

    bool Shown(int32_t id) { return BoardHelper().IsControlShown(id) == 1; }
    int32_t ImageOf(int32_t id) {
        NvImageData* image = BoardHelper().GetControlImage(id);
        return image ? image->resourceId : 0;
    }
    std::u16string TextOf(int32_t id) {
        NvControl* c = m_host->GetControl(id);
        const char16_t* t = c ? c->GetText(false) : nullptr;
        return t ? std::u16string(t) : std::u16string();
    }
    static std::u16string Text2(int id) {
        const char16_t* t = BoardHelper::GetText(2, id);
        return t ? std::u16string(t) : std::u16string();
    }
    NvRect RectOf(int32_t id) { return m_host->GetControl(id)->m_rect; }

    // Draws the board and compares the picture with its golden (a pixel
    // differs when a channel is off by more than 8; at most 0.5 % may).
    void ExpectGolden(const std::string& name) {
        // A plain map ground under the parts.
        BoardHelper().FillControlImage(1, 0xB6D4);
        m_host->DrawFrame(true, true);
        const DibImage565& frame = m_window->Frame();
        testsupport::PpmImage image;
        image.width = frame.Width();
        image.height = frame.Height();
        image.rgb.reserve(static_cast<size_t>(image.width) * image.height * 3);
        for (int32_t y = 0; y < image.height; ++y)
            for (int32_t x = 0; x < image.width; ++x) {
                const uint16_t p = frame.Pixel(x, y);
                image.rgb.push_back(static_cast<uint8_t>((p >> 11 & 0x1F) * 255 / 31));
                image.rgb.push_back(static_cast<uint8_t>((p >> 5 & 0x3F) * 255 / 63));
                image.rgb.push_back(static_cast<uint8_t>((p & 0x1F) * 255 / 31));
            }
        const testsupport::GoldenResult r =
            testsupport::CompareWithGolden(image, "tests/screens/drive/golden/" + name + ".ppm", name);
        EXPECT_TRUE(r.ok) << r.message;
    }

    DriveGuideView view;
    CGuidePanelMode panel;
    std::vector<SceneHandler*> m_parts;
    int32_t m_chapter = 16;

private:
    UISettingRecord m_savedUi{};
};

}  // namespace drivetest
