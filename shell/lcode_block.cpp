/*
 * Turns a map position into a ten-digit position code text and keeps it in a named shared-memory
 * block of kLCodeBlockBytes, and publishes the traffic broadcaster choice to the registry. The
 * position goes from map point to NMEA degree-minutes, to degrees-minutes-seconds, through a datum
 * conversion to a code pair; a failure at any of these steps fails the formatting. The block is
 * opened in the constructor and zeroed and closed in the destructor, and each write fills the
 * whole block, so shorter content has zeros behind it.
 */
#include "shell/lcode_block.h"

#include <cstdio>
#include <cstring>

#include "foundation/geodesy.h"
#include "settings/ui_setting.h"
#include "shell/system_bridge.h"

bool FormatPositionCode(const MapPoint& position, std::u16string* text) {
    double lonNmea = 0, latNmea = 0;
    DmsAngle lon, lat, lonBessel, latBessel;
    if (!MapPointToNmea(position, lonNmea, latNmea) || !NmeaToDms(lonNmea, lon) || !NmeaToDms(latNmea, lat)) {
        return false;
    }
    ConvertDatumDms(1, lon, lat, lonBessel, latBessel);
    int32_t lonCode = 0, latCode = 0;
    if (!DmsToPositionCode(lonBessel, latBessel, lonCode, latCode)) return false;
    char digits[16];
    // Two five-wide fields, latitude first; short values are padded with blanks. Example: 12345
    // and 67890 give "1234567890", regrouped as "123 456 7890".
    std::snprintf(digits, sizeof digits, "%5d%5d", latCode, lonCode);
    // Ten characters regrouped 3, 3 and 4 with single blanks.
    const std::string grouped = std::string(digits, 3) + " " + std::string(digits + 3, 3) + " " + (digits + 6);
    text->assign(grouped.begin(), grouped.end());
    return true;
}

LCodeSharedMemory::LCodeSharedMemory(const char* name) { m_block.Open(name, kLCodeBlockBytes); }

LCodeSharedMemory::~LCodeSharedMemory() {
    Clear();
    m_block.Close();
}

int LCodeSharedMemory::WritePosition(const MapPoint& position) {
    std::u16string text;
    if (!FormatPositionCode(position, &text)) {
        // A position that cannot be formatted empties the block, so no earlier code is left for
        // readers.
        Clear();
        return 0;
    }
    uint8_t bytes[kLCodeBlockBytes] = {};
    // Each UTF-16 unit is stored low byte first; the zeroed rest of the buffer ends the text.
    for (size_t i = 0; i < text.size() && 2 * i + 1 < sizeof bytes; ++i) {
        bytes[2 * i] = static_cast<uint8_t>(text[i]);
        bytes[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
    }
    return Write(bytes, sizeof bytes);
}

int LCodeSharedMemory::Write(const void* text, size_t bytes) {
    // A closed block or an oversized input writes nothing and returns 0.
    if (bytes > kLCodeBlockBytes || !m_block.IsOpen()) return 0;
    std::memcpy(m_block.Data(), text, bytes);
    std::memset(m_block.Data() + bytes, 0, kLCodeBlockBytes - bytes);
    return 1;
}

int LCodeSharedMemory::Clear() {
    if (!m_block.IsOpen()) return 0;
    std::memset(m_block.Data(), 0, kLCodeBlockBytes);
    return 1;
}

int PublishTrafficBroadcaster(int value) {
    // Stored as the DWORD value "TC" under the current user's DMB key.
    return RegistryKeyStore::SetDword(RegistryHive::kCurrentUser, kDmbRegistryKey, u"TC", static_cast<uint32_t>(value));
}

int SelectTrafficBroadcaster(int* enabled, int* broadcaster, CMgrConfigUISetting* ui) {
    int32_t bs = 1;
    if (ui) {
        MgrLock hold(*ui->GetLock());
        bs = ui->Record().eTPEGBS;
    }
    int which = 0;
    // Setting values 1, 2 and 4 map to indexes 0, 1 and 2; any other value is reset to 1, saved,
    // and taken as index 0. Example: 3 becomes 1 in the record and index 0.
    switch (bs) {
        case 1: which = 0; break;
        case 2: which = 1; break;
        case 4: which = 2; break;
        default:
            bs = 1;
            if (ui) {
                {
                    MgrLock hold(*ui->GetLock());
                    ui->Record().eTPEGBS = 1;
                }
                // The save runs after the lock's scope has closed, with the lock released.
                ui->SaveUISetting();
            }
            break;
    }
    // enabled is always 1, and the result is 1 whatever the registry write returns.
    if (enabled) *enabled = 1;
    if (broadcaster) *broadcaster = which;
    // The raw setting value (1, 2 or 4) is published, not the index.
    PublishTrafficBroadcaster(bs);
    return 1;
}
