/*
 * Turns one fix into the match record stored in the GPS block. The fix becomes a match input and
 * the matcher's result, or a raw position, is chosen. The tunnel watch may then replace it with a
 * prediction or with the block's held record. Init must succeed before Process is called.
 */
#include "positioning/gps_pickup.h"

#include "positioning/gps_fix.h"
#include "positioning/gps_module.h"

int CGpsPickup::Init(CMgrConfigModuleSVC* svc, CMgrConfigModuleGPS* gps, CMgrMap* map) {
    if (!m_matcher.Init(svc, gps, map)) return 0;
    m_tunnel.Bind(map, svc);
    m_tunnel.Reset();
    return 1;
}

void CGpsPickup::Reset() {
    m_tunnel.Reset();
    m_lastInput = _tagGpsParsedData{};
    m_lastTunnelTick = 0;
}

int CGpsPickup::Process(const GpsFixRecord& fix, uint32_t now, CMgrConfigModuleGPS* block) {
    tagMAPMATCHINFO record{};
    _tagGpsParsedData input;
    // An input outside the service area skips matching, leaving the zeroed record with status 0
    // for the tunnel watch.
    if (GpsBuildMatchInput(fix, &input)) {
        tagMAPMATCHINFO matched;
        if (m_matcher.Match(input, &matched)) {
            m_lastInput = input;
            record = matched;
            m_rawUntilMatched = false;
        } else if (m_rawUntilMatched && fix.status == kGpsStatusValid && m_matcher.SignalOk(input)) {
            // The raw record keeps status 0 from its zero init, so it is not added to the matched
            // trail below.
            record.x = input.x;
            record.y = input.y;
            record.time = input.time;
            record.headingDeg = input.headingDeg;
            record.roadClass = record.linkKind = record.structureKind = -1;
            record.segmentIndex = record.distanceToEndM = -1;
        }
    }
    // The tunnel watch sees the last input that was matched.
    if (m_tunnel.Update(m_lastInput, record, now)) {
        record.headingDeg = m_tunnel.GetHeading();
    } else {
        // When Update fails, predicting mode swaps in a predicted record and holding mode re-reads
        // the block's current record. Both are marked status 3.
        m_tunnel.SetInterrupted();
        if (m_tunnel.GetMode() == CMneGPSSimulator::kModePredicting) {
            tagMAPMATCHINFO predicted;
            if (m_tunnel.Predict(now, &predicted)) {
                record = predicted;
                record.status = 3;
            }
        } else if (m_tunnel.GetMode() == CMneGPSSimulator::kModeHolding) {
            block->GetMatchInfo(&record);
            record.status = 3;
        }
    }
    if (record.status == 3 && record.structureKind == kMneStructureTunnel) m_lastTunnelTick = now;
    // The test holds for the whole second after each multiple of 4000 ms (now 8000 through 8999
    // all pass), so every fix in that second adds trail points.
    if ((now / 1000) % 4 == 0) {
        block->AddHistoryPoint(m_lastInput.x, m_lastInput.y, CMgrConfigModuleGPS::kRawRing);
        if (record.status != 0) block->AddHistoryPoint(record.x, record.y, CMgrConfigModuleGPS::kMatchedRing);
    }
    // The area check applies to the final record, which may be a prediction or the held record.
    if (!IsInGpsServiceArea(record.x, record.y)) return 0;
    block->SetMatchInfo(record);
    return 1;
}
