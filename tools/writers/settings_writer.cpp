#include "tools/writers/settings_writer.h"

#include <cstdint>
#include <cstdio>
#include <iterator>

#include "platform/codepage.h"
#include "platform/file_io.h"
#include "platform/paths.h"

namespace settingswriter {
namespace {

bool ToCp949(const std::string& utf8, std::string& out, std::string* error) {
    platform::CodecError codec;
    if (platform::Utf16ToCp949(platform::Utf8ToUtf16(utf8), out, &codec)) return true;
    if (error) *error = "no CP949 form for \"" + utf8 + "\": " + codec.message;
    return false;
}

bool WriteFile(const std::string& root, const std::string& relative, const std::string& bytes, std::string* error) {
    const std::string path = platform::ResolveUnder(root, relative);
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && !platform::MakeDirectories(path.substr(0, slash))) {
        if (error) *error = "cannot create the folder of " + path;
        return false;
    }
    return platform::AtomicReplaceFile(path, bytes, error);
}

}  // namespace

bool SettingsFileBytes(const std::vector<SettingLine>& lines, std::string& out, std::string* error) {
    std::string text;
    for (const SettingLine& line : lines) {
        text += line.key + "|" + std::to_string(line.type) + "=" + line.value + "\r\n";
    }
    return ToCp949(text, out, error);
}

bool TextTableBytes(const std::vector<std::pair<int, std::string>>& texts, std::string& out, std::string* error) {
    std::string text = "# id\ttext\r\n";
    for (const auto& [id, value] : texts) text += std::to_string(id) + "\t" + value + "\r\n";
    return ToCp949(text, out, error);
}

std::string TextFileListBytes(const std::vector<std::pair<int, std::string>>& files) {
    std::string text = "# index\tname\tunused\tfile\r\n";
    for (const auto& [index, file] : files) {
        const std::string stem = file.substr(0, file.rfind('.'));
        text += std::to_string(index) + "\t" + stem + "\t0\t\"" + file + "\"\r\n";
    }
    return text;
}

const char* PanelScaleCaption(int step) {
    // 400 px at the draw module's scale of each step (its level table's
    // value / 55 metres a pixel), rounded to a figure read at a glance.
    static const char* const kCaptions[] = {"70km", "35km", "18km", "9km",  "6km",  "3.6km", "2.5km",
                                            "1.5km", "700m", "350m", "220m", "130m", "70m",  "35m"};
    return step >= 1 && step <= 14 ? kCaptions[step - 1] : "";
}

bool WriteDemoSettings(const std::string& root, std::string* error) {
    std::string dataIni;
    if (!SettingsFileBytes({{"EXTENDWAVE", 1, "1"}, {"CROSSIMG", 1, "1"}, {"PHONEDB", 1, "0"}, {"SUBPOI", 1, "1"}, {"POIDETAIL", 1, "1"}},
                           dataIni, error) ||
        !WriteFile(root, "UI/Data.ini", dataIni, error)) {
        return false;
    }

    // Table 1: general texts, with the scale names of zoom levels 1..14 at
    // 625..638. Table 2: texts of the map screens, with the message-box
    // button captions at 118..124.
    std::vector<std::pair<int, std::string>> general = {
        // The toolkit's sample boards.
        {9011, "길안내"}, {9012, "목적지 검색"}, {9013, "현재위치"},
    };
    // The menu entries' labels (the catalogue's text ids), the menus' own
    // buttons and the refusal while the menus are blocked.
    general.insert(general.end(), {
        {1, "명칭 검색"}, {2, "주소 검색"}, {3, "테마 검색"}, {4, "전화번호 검색"}, {5, "업종 검색"},
        {6, "주변 검색"}, {7, "등록지"}, {8, "최근 목적지"}, {14, "지도 설정"}, {285, "자주 가는 곳"},
        {288, "현위치 등록"}, {292, "화면 스타일"}, {298, "맵북 코드"}, {306, "좌표 검색"},
        {320, "지금은 메뉴를 사용할 수 없습니다."}, {351, "음성 안내 설정"}, {364, "코스 저장"},
        {407, "탐색 조건"}, {439, "교통 지도"}, {451, "소통 정보"}, {468, "우리집"}, {469, "회사"},
        {470, "지도 보기"}, {471, "경로점 편집"}, {472, "저장 코스"}, {473, "경로 정보"}, {474, "경로 항목"},
        {477, "경로 주행"}, {478, "경로 설정"}, {479, "볼륨/밝기"}, {480, "교통 설정"}, {481, "보조 메뉴 설정"},
        {483, "차량 정보"}, {484, "버전 정보"}, {485, "화면 캡처"}, {486, "교통 요약"}, {487, "구간 목록"},
        {488, "돌발 정보"}, {489, "교통 뉴스"}, {490, "관심 구간"}, {491, "DMB"}, {492, "MP3"}, {493, "사진"},
        {494, "모바일 연결"}, {495, "안전 지점 등록"}, {496, "안전 지점 관리"}, {497, "인접 도로"},
        {498, "GPS 기록"}, {499, "목적지 지도"}, {500, "경로 취소"}, {501, "돌아가기"}, {578, "없음"},
        {579, "재탐색"}, {580, "연비 주행"}, {615, "외부 입력"}, {622, "퀵 메뉴"}, {623, "GPS 테스트"},
        {624, "도구"},
        {9101, "검색"}, {9102, "경로"}, {9103, "설정"}, {9104, "교통"}, {9105, "부가"}, {9106, "종료"},
        {9107, "이전"}, {9108, "다음"}, {9109, "도움말"}, {9110, "추가"}, {9111, "삭제"}, {9112, "위로"},
        {9113, "아래로"}, {9114, "저장"}, {9115, "툴바 편집"}, {9116, "툴바 등록"}, {9117, "보기용 화면입니다."},
        {9118, "테마 검색"}, {9119, "테마 분류"}, {9120, "테마 분류"}, {9121, "테마 분류"}, {9122, "테마 분류"},
        {9123, "테마 분류"}, {9124, "과속 카메라"}, {9125, "닫기"}, {9126, "프로그램"}, {9127, "기본 지도"},
        {9128, "도로망"}, {9129, "검색 자료"}, {9130, "카메라 1"}, {9131, "카메라 2"}, {9132, "목록 열기"},
        {9133, "항목"},
        {9140, "보기 화면 목록"}, {9141, "사진 보기"}, {9142, "팝업 패널"}, {9143, "키워드 입력"},
        {9144, "빈 화면 1"}, {9145, "빈 화면 2"},
    });
    general.insert(general.end(), {
#include "tools/writers/settings_page_texts.inc"
    });
    for (int step = 1; step <= 14; ++step) general.emplace_back(624 + step, PanelScaleCaption(step));
    // The placeholder screen and the start notice.
    general.insert(general.end(), {{9001, "준비 중인 화면"},
                                   {9002, "뒤로"},
                                   {9003, "현위치"},
                                   {9004, "운전 중에는 화면을 조작하지 마십시오.\\n안전 운전하십시오."},
                                   {9005, "폴더 선택"}});
    // The pickers' and search menus' captions (tools/demo_ui/pickers.txt).
    general.insert(general.end(),
                   {{9201, "아이콘 선택"}, {9202, "소리 선택"}, {9203, "값 선택"}, {9204, "없음"},
                    {9205, "소리 1"}, {9206, "소리 2"}, {9207, "소리 3"}, {9208, "소리 4"}, {9209, "소리 5"},
                    {9210, "소리 6"}, {9211, "소리 7"}, {9212, "듣기"}, {9220, "지역 선택"}, {9221, "분류 선택"},
                    {9222, "주소 검색"}, {9223, "지번 주소 지역 선택"}, {9224, "지번 주소 동/리 이름"},
                    {9225, "도로명 주소 지역 선택"}, {9226, "도로명 주소 도로 이름"}, {9227, "주변 검색"},
                    {9228, "현위치 주변"}, {9229, "경로 주변"}, {9230, "목적지 주변"}, {9231, "전화/상호 검색"},
                    {9232, "전화번호 검색"}, {9233, "상호 검색"}, {9234, "모두 삭제"}, {9235, "삭제"},
                    {9236, "등록"}, {9237, "설정"}, {9238, "자주 가는 곳"}, {9239, "상세정보"}});
    for (int value = 1; value <= 13; ++value) general.emplace_back(9240 + value, std::to_string(value));
    general.insert(general.end(), {
#include "tools/writers/search_three_texts.inc"
    });
    // The route information screen's buttons.
    general.insert(general.end(), {{9150, "경로 비교"}, {9151, "바로 주행"}});
    // The course and route list screens (tools/demo_ui/search_route_lists.txt).
    general.insert(general.end(), {
        {9650, "경로점 편집"}, {9651, "출발지"}, {9652, "IC/순서"}, {9653, "편집"}, {9654, "순서변경"},
        {9655, "코스"}, {9656, "선택해제"}, {9657, "진출입IC"}, {9658, "지점추가"}, {9659, "전체삭제"},
        {9660, "선택삭제"}, {9661, "불러오기"}, {9662, "코스저장"}, {9663, "확인"}, {9664, "취소"},
        {9665, "진출입 IC"}, {9666, "진입 IC"}, {9667, "진출 IC"}, {9668, "IC 제거"}, {9669, "IC 넣을 곳"},
        {9670, "경로 항목"}, {9671, "경로편집"}, {9672, "전체경로"}, {9673, "지점"}, {9674, "도로"},
        {9675, "회전"}, {9676, "전체"}, {9677, "구간 우회"}, {9678, "모두선택"},
    });
    // The map-move screen's route and course buttons.
    general.insert(general.end(),
                   {{9160, "경로 탐색"}, {9161, "메뉴"}, {9162, "출발지"}, {9163, "경유지"}, {9164, "목적지"}, {9165, "설정"}});
    // The captions of the trip report's twelve lines and of the eco driving
    // panel's lines.
    general.insert(general.end(), {{9166, "출발지"}, {9167, "목적지"}, {9168, "출발 시각"}, {9169, "도착 시각"}, {9170, "주행"}, {9171, "차이"}, {9172, "경로 거리"}, {9173, "연비"}, {9174, "최고 속도"}, {9175, "연료"}, {9176, "평균 속도"}, {9177, "탄소 배출"}});
    general.insert(general.end(), {{9680, "출발지"}, {9681, "목적지"}, {9682, "남은 시간"}, {9683, "속도"}, {9684, "가속도"}, {9685, "점수"}, {9686, "연비"}, {9687, "날짜"}, {9688, "시각"}, {9689, "주행"}, {9690, "급가속"}, {9691, "기준 연비"}, {9692, "점수 변화"}, {9693, "실시간 연비"}, {9694, "차량 연비"}, {9695, "연비 정보"}, {9696, "유가"}, {9697, "배기량"}, {9698, "연료"}, {9699, "변속기"}, {9700, "도로"}, {9701, "정보 표시"}});
    // The place screens: the voice kinds of a place (116, 118..124), no icon
    // (312), no folder (345), and the captions of their boards.
    general.insert(general.end(), {
        {116, "음성 없음"}, {118, "딩동"}, {119, "알림음"}, {120, "음성 안내"}, {121, "주의"},
        {122, "학교"}, {123, "맛집"}, {124, "쇼핑"}, {312, "아이콘"}, {345, "기본폴더"},
        {9761, "지점수정"}, {9762, "이름"}, {9763, "메모"}, {9764, "분류"}, {9765, "집"}, {9766, "회사"},
        {9767, "기타"}, {9768, "설정"}, {9769, "음성"}, {9770, "폴더"}, {9771, "알람"}, {9772, "사용"},
        {9773, "안함"}, {9774, "알람 시각"}, {9775, "저장"}, {9776, "취소"}, {9777, "알람 시각"},
        {9778, "시작"}, {9779, "종료"}, {9780, "주중"}, {9781, "주말"}, {9782, "매일"}, {9783, "직접"},
        {9784, "월"}, {9785, "화"}, {9786, "수"}, {9787, "목"}, {9788, "금"}, {9789, "토"}, {9790, "일"},
        {9791, "확인"}, {9792, "등록지"}, {9793, "마이테마"}, {9794, "폴더 관리"}, {9795, "새 폴더"},
        {9796, "삭제"}, {9797, "수정"}, {9798, "선택"}, {9799, "전체삭제"}, {9800, "폴더"},
        {9801, "등록"}, {9802, "상세"}, {9803, "이름순"}, {9804, "거리순"}, {9805, "아이콘"},
        {9806, "최신순"}, {9807, "새 폴더"}, {9808, "마이테마 추가"}, {9809, "마이테마 수정"},
    });
    // The typed-place, safety-point, quick-menu, course and fuel-price
    // screens (tools/demo_ui/user_data.txt), and the speed limits 40..120
    // at 640..648 (639 any other).
    general.insert(general.end(), {
        {639, "제한 없음"}, {640, "40km/h"}, {641, "50km/h"}, {642, "60km/h"}, {643, "70km/h"},
        {644, "80km/h"}, {645, "90km/h"}, {646, "100km/h"}, {647, "110km/h"}, {648, "120km/h"},
        {9860, "좌표 검색"}, {9861, "위도"}, {9862, "경도"}, {9863, "도"}, {9864, "분"}, {9865, "초"},
        {9866, "소수초"}, {9867, "측지계"}, {9868, "WGS84"}, {9869, "Bessel"},
        {9870, "위도 33~39도, 경도 124~131도, 분·초 0~59"}, {9871, "경로 탐색"}, {9872, "지도 보기"},
        {9873, "맵북 코드"}, {9874, "코드"},
        {9875, "맵북 6자리, 제주 4자리, 위치 코드 10자리"}, {9876, "30km/h"},
        {9877, "제한 속도를 선택하십시오"}, {9878, "안전운전지점 관리"}, {9879, "속도"},
        {9880, "퀵 메뉴"}, {9881, "퀵 메뉴 등록"}, {9882, "도구"},
        {9883, "이 화면에는 뒤로와 현위치만 있습니다."},
    });
    std::vector<std::pair<int, std::string>> map = {
        {118, "확인"}, {119, "취소"}, {120, "예"}, {121, "아니오"}, {122, "다시"}, {123, "닫기"}, {124, "예"},
    };
    // The chapter framework's texts of table 2: the area name of a point
    // outside every area, the road-sign kinds, and the one-button boxes'
    // caption (122, "확인").
    map.insert(map.begin(), {2, "알 수 없는 지역"});
    for (auto& [id, text] : map)
        if (id == 122) text = "확인";
    for (const auto& text : std::vector<std::pair<int, std::string>>{
             {211, "고속도로"}, {212, "지방도"}, {213, "국도"}, {214, "도시고속도로"}})
        map.push_back(text);
    // The map-move screen and the drive screens' popups: the distance
    // label, the same-point and road notices, the questions, the view and
    // launcher texts and the scale names of zoom levels 1..14 at 254..267.
    for (const auto& text : std::vector<std::pair<int, std::string>>{
             {11, "정북"}, {98, "현위치에서"}, {109, "우리집"}, {111, "좌표 없음"},
             {126, "경유지를 추가합니다.\\n확인: 경유지 추가\\n예: 경유지를 모두 지우고 추가"},
             {127, "경유지를 거쳐 가시겠습니까?\\n아니오: 경유지 없이 탐색"},
             {129, "출발지가 경유지와 같습니다."}, {130, "출발지가 목적지와 같습니다."},
             {131, "경유지가 출발지와 같습니다."}, {132, "이미 경유지로 설정된 곳입니다."},
             {133, "경유지가 목적지와 같습니다."}, {134, "목적지가 출발지와 같습니다."},
             {135, "목적지가 경유지와 같습니다."},
             {145, "설정한 출발지/경유지/목적지가 취소됩니다.\\n현재 위치로 복귀하시겠습니까?"},
             {148, "우리집이 등록되어 있지 않습니다."}, {149, "회사가 등록되어 있지 않습니다."},
             {150, "설정이 저장되었습니다."},
             {186, "선택한 곳 가까이에 도로가 없어\\n가장 가까운 도로까지 안내합니다."},
             {187, "선택한 곳 3km 안에 도로가 없습니다.\\n다른 곳을 선택하십시오."},
             {189, "등록된 프로그램이 없습니다.\\n프로그램을 등록하시겠습니까?"},
             {190, "프로그램을 찾을 수 없습니다."}, {196, "진행 방향"}, {197, "회사"}, {219, "원"},
             {274, "이름으로 찾기"}})
        map.push_back(text);
    // The route screens' texts of table 2: the route progress lines and
    // messages, the goal-road questions, the route option captions by
    // option bit, the summary's scale captions (253 + level) and the
    // buttons and questions of the route information screen.
    for (const auto& text : std::vector<std::pair<int, std::string>>{
             {99, "안내 시작"}, {100, "경로 안내"},
             {125, "경로 안내를 취소하시겠습니까?"},
             {136, "목적지가 고속도로 위에 있습니다.\\n그 지점까지 안내할까요?"},
             {137, "목적지가 도시고속도로 위에 있습니다.\\n그 지점까지 안내할까요?"},
             {138, "목적지가 뱃길 위에 있습니다.\\n그 지점까지 안내할까요?"},
             {139, "목적지가 지하차도 위에 있습니다.\\n그 지점까지 안내할까요?"},
             {140, "목적지가 고가도로 위에 있습니다.\\n그 지점까지 안내할까요?"},
             {141, "목적지가 연결로 위에 있습니다.\\n그 지점까지 안내할까요?"},
             {142, "경로를 탐색할 수 없습니다."}, {143, "출발지 주변에 도로가 없습니다."},
             {144, "목적지 주변에 도로가 없습니다."},
             {146, "경로가 너무 깁니다.\\n800km 이내로 설정해 주십시오."},
             {153, "출발지와 목적지가 너무 가깝습니다."}, {154, "출발지와 첫 번째 경유지가 너무 가깝습니다."},
             {220, "경로를 탐색하고 있습니다..."},
             {202, "추천 경로"}, {101, "고속 우선"}, {192, "무료 도로"}, {279, "최단 거리"},
             {203, "추천 1"}, {204, "추천 2"}, {205, "추천 3"}, {102, "고속 1"}, {103, "고속 2"}, {104, "고속 3"},
             {193, "무료 1"}, {194, "무료 2"}, {195, "무료 3"}, {280, "최단 1"}, {281, "최단 2"}, {282, "최단 3"}})
        map.push_back(text);
    // Leg k (1..16) too short: between via points k and k + 1 (155..169),
    // or between the last via point and the destination (170..185).
    for (int k = 1; k <= 16; ++k) {
        if (k <= 15)
            map.emplace_back(154 + k, std::to_string(k) + "번째 경유지와 " + std::to_string(k + 1) +
                                          "번째 경유지가 너무 가깝습니다.");
        map.emplace_back(169 + k, std::to_string(k) + "번째 경유지와 목적지가 너무 가깝습니다.");
    }
    // The drive screens' zoom button (step 1 the widest view, 14 the closest).
    static const char* const kScales[] = {"500km", "200km", "100km", "50km", "20km", "10km", "5km",
                                          "2km",   "1km",   "500m",  "200m", "100m", "50m",  "25m"};
    for (int level = 1; level <= 14; ++level) map.emplace_back(253 + level, kScales[level - 1]);
    // The drive screen's parts: trip figures, the time labels, the
    // direction word, the highway list's filters, prices, the route
    // options and the status strip's buttons.
    for (const auto& text : std::vector<std::pair<int, std::string>>{
             {3, "분 빠름"}, {4, "주행 전"}, {5, "-"}, {6, "분 늦음"}, {17, "도착"}, {18, "남음"}, {20, "방면"},
             {106, "전체"}, {107, "출구"}, {108, "휴게소"}, {290, "통행료 없음"},
             {238, "최단"}, {239, "최단+"}, {240, "최단++"}, {241, "최단#"}, {242, "무료"}, {243, "무료+"},
             {244, "무료++"}, {245, "무료#"}, {246, "추천"}, {247, "추천+"}, {248, "추천++"}, {249, "추천#"},
             {250, "고속"}, {251, "고속+"}, {252, "고속++"}, {253, "고속#"}, {9201, "메뉴"}, {9202, "퀵"}})
        map.push_back(text);
    // The eco drive screen: the comparison label, the displacement classes,
    // the economy unit and the estimated economies (5.0 .. 20.0 km/L), the
    // oil prices (900 .. 2200 won), the date and time words, and the
    // captions of its setting buttons.
    for (const auto& text : std::vector<std::pair<int, std::string>>{
             {21, "평균"}, {23, "800cc 이하"}, {24, "1000cc 이하"}, {25, "1500cc 이하"}, {26, "1600cc 이하"},
             {27, "2000cc 이하"}, {28, "2500cc 이하"}, {29, "3000cc 이하"}, {30, "3000cc 초과"},
             {36, "km/L"}, {285, "오전"}, {286, "일"}, {287, "월"}, {288, "오후"}, {289, "년"},
             {9301, "표시"}, {9302, "숨김"}, {9303, "휘발유"}, {9304, "경유"}, {9305, "LPG"}, {9306, "시내"},
             {9307, "고속"}, {9308, "자동"}, {9309, "수동"}})
        map.push_back(text);
    for (int i = 0; i < 16; ++i) {
        const int tenths = 50 + 10 * i;
        map.emplace_back(39 + i, std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " km/L");
    }
    for (int i = 0; i < 14; ++i) map.emplace_back(78 + i, std::to_string(900 + 100 * i) + "원");
    std::string generalBytes;
    std::string mapBytes;
    if (!TextTableBytes(general, generalBytes, error) || !TextTableBytes(map, mapBytes, error)) return false;
    return WriteFile(root, "UI/text_general.txt", generalBytes, error) &&
           WriteFile(root, "UI/text_map.txt", mapBytes, error) &&
           WriteFile(root, "UI/text_file_config.txt",
                     TextFileListBytes({{1, "text_general.txt"}, {2, "text_map.txt"}}), error);
}

bool WriteDemoRepeatDest(const std::string& root, std::string* error) {
    struct Place {
        const char* name;
        double lon;
        double lat;
        int visits;
    };
    // Demo places (tools/demo_search/places.tsv.inc); two start with ㄴㄹ.
    static const Place kPlaces[] = {
        {"한빛로약국", 127.006, 37.5003, 5}, {"누리대로병원", 127.005, 37.5161, 4}, {"누리대로구청", 127.022, 37.5161, 3},
        {"가람로카페", 127.007, 37.5241, 2}, {"마루로공원", 127.012, 37.5322, 2},  {"새솔로은행", 127.024, 37.5081, 1},
    };
    constexpr int kVersion = 841887792;
    constexpr double kUnitsPerDegree = 524288.0;
    std::vector<SettingLine> lines = {{"nVersion", 1, std::to_string(kVersion)},
                                      {"ItemCount", 1, std::to_string(std::size(kPlaces))}};
    int entry = 0;
    for (const Place& p : kPlaces) {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "I%03d.", entry);
        const std::string key = prefix;
        lines.push_back({key + "nVCWH0008", 1, std::to_string(p.visits)});
        lines.push_back({key + "nVCETC", 1, "0"});
        lines.push_back({key + "Type", 1, "0"});
        lines.push_back({key + "Region", 1, "0"});
        lines.push_back({key + "Time", 1, std::to_string(entry + 1)});
        lines.push_back({key + "X", 1, std::to_string(static_cast<int32_t>(p.lon * kUnitsPerDegree))});
        lines.push_back({key + "Y", 1, std::to_string(static_cast<int32_t>(p.lat * kUnitsPerDegree))});
        lines.push_back({key + "Name", 2, p.name});
        ++entry;
    }
    std::string bytes;
    return SettingsFileBytes(lines, bytes, error) && WriteFile(root, "User/Navi/Config/RepeatDest.udt", bytes, error);
}

}  // namespace settingswriter
