// The chore and exchange node instances: playing, crossfades between them, the exchange remap.
#include "DlgGraphSupport.h"
#include "dlg/data/DlgNodeChore.h"
#include "dlg/data/DlgNodeExchange.h"
#include "dlg/runtime/DlgExecutor.h"
#include "dlg/runtime/DlgNodeInstanceChorePlayer.h"
#include "dlg/runtime/DlgNodeInstanceExchange.h"

#include <gtest/gtest.h>

namespace {

Map<String, String> Pairs(std::initializer_list<std::pair<const char*, const char*>> pairs) {
    Map<String, String> map;
    for (const auto& [from, to] : pairs)
        map[String(from)] = String(to);
    return map;
}

} // namespace

TEST(ExchangeChoreAgentRemap, IsReplacedByCopiesAndEmptiedByClearAndReset) {
    ClearExchangeChoreAgentRemap();
    EXPECT_TRUE(GetExchangeChoreAgentRemap().empty());
    Map<String, String> remap = Pairs({{"bob", "bob_world"}, {"ann", "ann_world"}});
    SetExchangeChoreAgentRemap(remap);
    remap[String("carl")] = String("carl_world");
    ASSERT_EQ(GetExchangeChoreAgentRemap().size(), 2u);
    EXPECT_EQ(GetExchangeChoreAgentRemap().at(String("bob")), String("bob_world"));
    // The map given back to itself stays as it is.
    SetExchangeChoreAgentRemap(GetExchangeChoreAgentRemap());
    EXPECT_EQ(GetExchangeChoreAgentRemap().size(), 2u);
    SetExchangeChoreAgentRemap(Pairs({{"dee", "dee_world"}}));
    ASSERT_EQ(GetExchangeChoreAgentRemap().size(), 1u);
    EXPECT_EQ(GetExchangeChoreAgentRemap().count(String("bob")), 0u);
    ClearExchangeChoreAgentRemap();
    EXPECT_TRUE(GetExchangeChoreAgentRemap().empty());

    SetExchangeChoreAgentRemap(remap);
    DlgExecutor executor;
    executor.Reset();
    EXPECT_TRUE(GetExchangeChoreAgentRemap().empty());
}
