#include "scene/RenderObject_Viewport.h"

#include "AgentTestSupport.h"
#include "platform/HeadlessRenderBackend.h"
#include "render/RenderDevice.h"
#include "render/RenderHooks.h"
#include "scene/Camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

RenderDisplayState gDisplay;
// The letterboxed area the display settings would give: bars of 60 pixels top and bottom.
constexpr std::int32_t kBar = 60;

void Letterbox(std::int32_t width, std::int32_t height, std::int32_t* x, std::int32_t* y, std::int32_t* w,
               std::int32_t* h) {
    *x = 0;
    *y = kBar;
    *w = width;
    *h = height - 2 * kBar;
}

// What the viewports asked the scene's drawable to collect.
std::vector<std::string> gCollected;

class Drawable : public RenderObjectInterface {
public:
    explicit Drawable(Scene* scene) : RenderObjectInterface(scene) {}
    void Prepare() override {}
    void Collect(const RenderContext& context) override {
        gCollected.push_back(std::string(context.mpCamera->GetName().c_str()) + " flags " +
                             std::to_string(context.mFlags) + " mask " + std::to_string(context.mPassMask));
        context.mpPassLists->Add(1, &mItem);
    }

    RenderDrawItem mItem;
};

// A 1280 x 720 back buffer on the headless device, the viewport and camera module files with
// their defaults.
class RenderObject_ViewportTest : public AgentTest {
protected:
    RenderObject_ViewportTest() : mSavedRenderHooks(GetRenderHooks()) {
        gCollected.clear();
        gDisplay = RenderDisplayState();
        gDisplay.mbWindowed = true;
        gDisplay.mWindowSize = Vector2(1280.0f, 720.0f);
        RenderHooks hooks;
        hooks.mpGetDisplayState = [] { return &gDisplay; };
        hooks.mpComputeLetterboxViewport = &Letterbox;
        SetRenderHooks(hooks);
        RenderBackend::Set(&mBackend);
        EXPECT_TRUE(RenderDevice::Create(1));

        mViewportFile = MakeSet(RenderObject_Viewport::kModuleFile);
        RenderObject_Viewport::AddModuleKeys(Of(mViewportFile));
        mCameraFile = MakeSet(Camera::kModuleFile);
        InitModulePropertyHandles();
        mViewportClass = MakeSet("screen.prop");
        Of(mViewportClass).AddParent(mViewportFile, false);
    }
    ~RenderObject_ViewportTest() override {
        DeleteAllAgents();
        RenderDevice::Shutdown();
        RenderBackend::Set(nullptr);
        RenderDevice::SetLetterboxEnabled(true);
        SetRenderHooks(mSavedRenderHooks);
    }

    RenderObject_Viewport* MakeViewport(const char* name) {
        Ptr<Agent> agent = CreateAndSetUp(mRoom, name, mViewportClass);
        return agent->GetNode()->GetObjData<RenderObject_Viewport>(Symbol(), false);
    }

    template <class T> static void SetKey(RenderObject_Viewport* viewport, const char* key, const T& value) {
        viewport->GetAgent()->GetRuntimeProperties()->SetKeyValue(Symbol(key), value, true);
        PropertySet::UpdateModifiedSets();
    }

    static RenderViewport Rect(const RenderObject_Viewport* viewport) {
        RenderViewport rect;
        viewport->GetViewportRect(&rect);
        return rect;
    }

    HeadlessRenderBackend mBackend;
    RenderHooks mSavedRenderHooks;
    Handle<PropertySet> mViewportFile;
    Handle<PropertySet> mCameraFile;
    Handle<PropertySet> mViewportClass;
};

} // namespace

TEST_F(RenderObject_ViewportTest, TheRectangleIsTruncatedFromFractionsOfTheDrawingAreaOrFromPixels) {
    RenderObject_Viewport* viewport = MakeViewport("Screen");
    ASSERT_NE(viewport, nullptr);
    EXPECT_EQ(viewport->mCamera, "cam_default");
    EXPECT_EQ(mRoom->mViewports.GetHead(), viewport);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* mWhat;
        bool mbLetterbox;
        bool mbLetterboxEnabled;
        bool mbRelative;
        Vector2 mOrigin;
        Vector2 mSize;
        RenderViewport mRect; // width, height, x, y, depth range
    } cases[] = {
        {"the module defaults", false, true, true, {0.0f, 0.0f}, {0.2f, 0.2f}, {256, 144, 0, 0, 0.0f, 1.0f}},
        {"letterboxed", true, true, true, {0.5f, 0.5f}, {0.2f, 0.2f}, {256, 120, 640, 360, 0.0f, 1.0f}},
        {"letterboxing switched off", true, false, true, {0.5f, 0.25f}, {0.2f, 0.2f}, {256, 144, 640, 180, 0.0f, 1.0f}},
        {"fractions truncated", false, true, true, {0.3333f, 0.0f}, {0.5004f, 0.1f}, {640, 72, 426, 0, 0.0f, 1.0f}},
        {"absolute", true, true, false, {10.9f, 20.2f}, {100.7f, 50.5f}, {100, 50, 10, 20, 0.0f, 1.0f}},
        {"absolute toward zero", false, true, false, {-3.7f, 0.0f}, {-0.5f, 1.9f}, {0, 1, -3, 0, 0.0f, 1.0f}},
        // Keys come from data: values beyond the i32 range saturate, NaN counts 0.
        {"absolute out of range",
         false,
         true,
         false,
         {1e20f, -1e20f},
         {nan, 3e9f},
         {0, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(),
          std::numeric_limits<std::int32_t>::min(), 0.0f, 1.0f}},
        {"relative out of range",
         true,
         true,
         true,
         {1e30f, nan},
         {-1e30f, 0.5f},
         {std::numeric_limits<std::int32_t>::min(), 300, std::numeric_limits<std::int32_t>::max(), kBar, 0.0f, 1.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mWhat);
        gDisplay.mbForcedAspect = c.mbLetterbox;
        RenderDevice::SetLetterboxEnabled(c.mbLetterboxEnabled);
        SetKey(viewport, RenderObject_Viewport::kRelativeKey, c.mbRelative);
        SetKey(viewport, RenderObject_Viewport::kOriginKey, c.mOrigin);
        SetKey(viewport, RenderObject_Viewport::kSizeKey, c.mSize);
        const RenderViewport rect = Rect(viewport);
        EXPECT_EQ(rect.mWidth, c.mRect.mWidth);
        EXPECT_EQ(rect.mHeight, c.mRect.mHeight);
        EXPECT_EQ(rect.mOriginX, c.mRect.mOriginX);
        EXPECT_EQ(rect.mOriginY, c.mRect.mOriginY);
        EXPECT_EQ(rect.mMinZ, 0.0f);
        EXPECT_EQ(rect.mMaxZ, 1.0f);
    }
}

TEST_F(RenderObject_ViewportTest, AViewDrawsOnlyFromTheCameraOfAnAgentOfItsScene) {
    Drawable drawable(mRoom);
    RenderObject_Viewport* viewport = MakeViewport("Screen");
    Handle<PropertySet> cameraClass = MakeSet("cam.prop");
    Of(cameraClass).AddParent(mCameraFile, false);
    CreateAndSetUp(mRoom, "Lens", cameraClass);
    CreateAndSetUp(mRoom, "Prop");

    const struct {
        const char* mCamera;
        std::vector<std::string> mCollected;
    } cases[] = {
        {"cam_default", {}}, // no agent of that name
        {"Prop", {}},        // an agent without camera
        {"Lens", {"Lens flags 1 mask 6"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mCamera);
        gCollected.clear();
        SetKey(viewport, RenderObject_Viewport::kCameraKey, String(c.mCamera));
        mRoom->Render(nullptr, kDefaultCullingMode, 6);
        EXPECT_EQ(gCollected, c.mCollected);
        EXPECT_EQ(viewport->GetPassLists().GetItemCount(1), static_cast<int>(c.mCollected.size()));
        EXPECT_TRUE(mRoom->mPassLists.IsEmpty());
        mRoom->EndRender();
        EXPECT_TRUE(viewport->GetPassLists().IsEmpty());
    }

    // Hiding the viewport's agent stops its collection; a hidden drawable is not collected.
    viewport->GetAgent()->SetVisible(false);
    gCollected.clear();
    mRoom->Render(nullptr, kDefaultCullingMode, 6);
    EXPECT_TRUE(gCollected.empty());
    EXPECT_EQ(mRoom->CountVisibleViewports(), 0);
    viewport->GetAgent()->SetVisible(true);
    Ptr<Agent> holder = CreateAndSetUp(mRoom, "Holder");
    drawable.mpAgent = holder.Get();
    holder->SetVisible(false);
    mRoom->Render(nullptr, kDefaultCullingMode, 6);
    EXPECT_TRUE(gCollected.empty());
    mRoom->EndRender();
    drawable.mpAgent = nullptr;
}

TEST_F(RenderObject_ViewportTest, AttachingTwiceKeepsOneViewportWhichGoesWithItsAgent) {
    RenderObject_Viewport* viewport = MakeViewport("Screen");
    Ptr<Agent> agent(viewport->GetAgent());
    AttachViewportModule(agent, GetModulePropertyHandle(eModuleViewport));
    EXPECT_EQ(agent->GetNode()->GetObjDataCount(), 1);
    EXPECT_EQ(mRoom->mViewports.GetCount(), 1);

    // An agent without the module gets none.
    Ptr<Agent> plain = CreateAndSetUp(mRoom, "Plain");
    AttachViewportModule(plain, GetModulePropertyHandle(eModuleViewport));
    EXPECT_EQ(plain->GetNode()->GetObjDataCount(), 0);

    Agent::DeleteAgent(agent);
    EXPECT_TRUE(mRoom->mViewports.IsEmpty());
}

TEST_F(RenderObject_ViewportTest, TheDescriptionListsTheKeyMembersAndMakesNoViewport) {
    MetaClassDescription* description = GetMetaClassDescription<RenderObject_Viewport>();
    std::vector<std::string> names;
    for (MetaMemberDescription* m = description->mpFirstMember; m != nullptr; m = m->mpNextMember)
        names.push_back(m->mpName);
    EXPECT_EQ(names, (std::vector<std::string>{"mViewportOrigin", "mViewportSize", "mbViewportRelative", "mCamera"}));
    EXPECT_EQ(description->New(), nullptr);
}
