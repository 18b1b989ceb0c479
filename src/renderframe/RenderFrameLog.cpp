#include "renderframe/RenderFrameLog.h"

namespace {

std::vector<RenderFrameRecord>& Records() {
    static std::vector<RenderFrameRecord> records;
    return records;
}

int gDropped = 0;

} // namespace

void RenderFrameLog::Add(const RenderFrameRecord& record) {
    std::vector<RenderFrameRecord>& records = Records();
    if (static_cast<int>(records.size()) >= kMaxRecords) {
        ++gDropped;
        return;
    }
    records.push_back(record);
}

void RenderFrameLog::Clear() {
    Records().clear();
    gDropped = 0;
}

const std::vector<RenderFrameRecord>& RenderFrameLog::GetRecords() {
    return Records();
}

int RenderFrameLog::Count(RenderFrameRecordKind kind) {
    int count = 0;
    for (const RenderFrameRecord& record : Records())
        count += record.mKind == kind ? 1 : 0;
    return count;
}

int RenderFrameLog::GetDroppedCount() {
    return gDropped;
}
