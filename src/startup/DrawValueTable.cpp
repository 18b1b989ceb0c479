#include "startup/Startup.h"

#include "glrender/GlDrawReads.h"
#include "mesh/RenderObject_Mesh.h"
#include "platform/RenderDrawInputs.h"
#include "renderframe/DrawValues.h"

#include <algorithm>

namespace {

std::string Quoted(const char* text) {
    return std::string("`") + text + "`";
}

// A handed-over value's row: read before the device, or through any device value that carries
// it and the GL path reads; else the reason it is not carried, or each carrier's.
void AddHandOver(std::vector<Startup::DrawValueState>& values, const DrawValueHandOver& handOver,
                 const char* handedBy) {
    Startup::DrawValueState value{Quoted(handOver.mpName), handedBy + std::string(handOver.mpSetBy), {}, {}};
    if (handOver.mpReadBefore != nullptr)
        value.mReadBy = std::string("before the device: ") + handOver.mpReadBefore;
    if (handOver.mpNotCarried != nullptr)
        value.mNotRead = std::string("not handed to the device: ") + handOver.mpNotCarried;
    std::string reasons;
    for (int i = 0; i < handOver.mCarrierCount; ++i) {
        const RenderDrawInput carrier = handOver.mCarriers[i];
        const std::string reader = GlDrawReads::GetReader(carrier);
        const char* reason = GlDrawReads::GetReasonNotRead(carrier);
        std::string& into = reader.empty() ? reasons : value.mReadBy;
        if (reader.empty() && reason == nullptr)
            continue;
        if (!into.empty())
            into += "; ";
        into += Quoted(GetRenderDrawInputName(carrier)) + ": " + (reader.empty() ? reason : reader);
    }
    if (value.mReadBy.empty() && value.mNotRead.empty() && !reasons.empty())
        value.mNotRead = "its carriers are not read: " + reasons;
    values.push_back(std::move(value));
}

// A key's row: read through the rows it feeds that are read, or before the device; else the
// reasons of the rows it feeds. A fed name that names no row shows as such.
Startup::DrawValueState KeyRow(const RenderObject_Mesh::KeyHandOver& key,
                               const std::vector<Startup::DrawValueState>& values) {
    Startup::DrawValueState row{Quoted(key.mpKey),
                                "mesh: key of \"" + std::string(RenderObject_Mesh::kModuleFile) + "\"",
                                {},
                                key.mpNotRead != nullptr ? key.mpNotRead : ""};
    if (key.mpReadBefore != nullptr)
        row.mReadBy = std::string("before the device: ") + key.mpReadBefore;
    std::string reasons;
    for (const char* fed : key.mpFeeds) {
        if (fed == nullptr)
            break;
        const auto found = std::find_if(values.begin(), values.end(), [&](const Startup::DrawValueState& value) {
            return value.mValue == Quoted(fed);
        });
        std::string& into = found != values.end() && !found->mReadBy.empty() ? row.mReadBy : reasons;
        if (!into.empty())
            into += "; ";
        into += "through " + Quoted(fed);
        if (found == values.end())
            into += " (no such value)";
    }
    if (row.mReadBy.empty() && row.mNotRead.empty() && !reasons.empty())
        row.mNotRead = "what it feeds is not read: " + reasons;
    return row;
}

} // namespace

namespace Startup {

std::vector<DrawValueState> ListDrawValues() {
    std::vector<DrawValueState> values;
    for (const DrawValueHandOver& handOver : GetEffectValueHandOvers())
        AddHandOver(values, handOver, "renderframe: ");
    for (const DrawValueHandOver& handOver : GetDrawRecordHandOvers())
        AddHandOver(values, handOver, "");
    for (int i = 0; i < eDrawInputCount; ++i) {
        const auto input = static_cast<RenderDrawInput>(i);
        const char* reason = GlDrawReads::GetReasonNotRead(input);
        values.push_back({Quoted(GetRenderDrawInputName(input)),
                          std::string("renderframe: ") + GetDrawInputFiller(input), GlDrawReads::GetReader(input),
                          reason != nullptr ? reason : ""});
    }
    std::vector<DrawValueState> keys;
    for (const RenderObject_Mesh::KeyHandOver& key : RenderObject_Mesh::GetKeyHandOvers())
        keys.push_back(KeyRow(key, values));
    values.insert(values.begin(), keys.begin(), keys.end());
    return values;
}

std::string FormatDrawValueTable(const std::vector<DrawValueState>& values) {
    std::string table = "| Value | Handed by | Read by the GL path |\n|---|---|---|\n";
    for (const DrawValueState& value : values) {
        std::string read = value.mReadBy;
        if (read.empty())
            read = value.mNotRead.empty() ? "not read" : "not read: " + value.mNotRead;
        table += "| " + value.mValue + " | " + value.mHandedBy + " | " + read + " |\n";
    }
    return table;
}

} // namespace Startup
