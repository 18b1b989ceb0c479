#include "SelectableTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct SegmentCase {
    const char* what;
    Vector3 from;
    Vector3 end;
    bool hit;
    float parameter;
};

// The unit box around the origin.
const BoundingBox kUnitBox{Vector3(-1.0f, -1.0f, -1.0f), Vector3(1.0f, 1.0f, 1.0f)};

const SegmentCase kSegmentCases[] = {
    {"through two faces takes the nearer", Vector3(0, 0, -5), Vector3(0, 0, 5), true, 0.4f},
    {"end inside hits at 1", Vector3(0, 0, -5), Vector3(0, 0, 0.5f), true, 1.0f},
    {"start inside never hits", Vector3(0, 0, 0), Vector3(0, 0, 9), false, 0.0f},
    {"start on the surface counts as inside", Vector3(1, 0, 0), Vector3(9, 0, 0), false, 0.0f},
    {"both beyond one face", Vector3(2, 0, -5), Vector3(2, 0, 5), false, 0.0f},
    {"crossing a plane outside the face", Vector3(-5, 3, 0), Vector3(5, 2, 0), false, 0.0f},
    {"diagonal through an edge region", Vector3(-3, -3, 0), Vector3(3, 3, 0), true, 1.0f / 3.0f},
    {"grazing the face bound counts", Vector3(-3, 1, 0), Vector3(3, 1, 0), true, 1.0f / 3.0f},
};

} // namespace

TEST(SelectableSegmentTest, SegmentsHitTheBoxAtTheNearestCountingFace) {
    for (const SegmentCase& c : kSegmentCases) {
        SCOPED_TRACE(c.what);
        float parameter = -1.0f;
        ASSERT_EQ(Selectable::SegmentHitsBox(kUnitBox, c.from, c.end, &parameter), c.hit);
        if (c.hit) {
            EXPECT_NEAR(parameter, c.parameter, 1e-6f);
        }
    }
}

TEST_F(SelectableTest, OfTwoBoxesOnOneRayTheNearerIsPickedAndBothAreHit) {
    AddCamera(mRoom, "Cam");
    Ptr<Agent> far = Place(mRoom, "Far", Vector3(0, 0, 10), mBoxClass);
    Ptr<Agent> near = Place(mRoom, "Near", Vector3(0, 0, 5), mBoxClass);
    Place(mRoom, "Aside", Vector3(5, 0, 3), mBoxClass);
    EXPECT_EQ(PickedAtCentre(true), "Near");
    EXPECT_TRUE(RecordOf(far)->HitTest(kCentreX, kCentreY));
    EXPECT_TRUE(RecordOf(near)->HitTest(kCentreX, kCentreY));

    // The pick happens in the box's own frame: a long box turned across the ray is nearer.
    Ptr<Agent> beam = Place(mRoom, "Beam", Vector3(0, 0, 10), mBoxClass, [] {
        Quaternion q;
        q.SetEuler(0.0f, 1.5707964f, 0.0f);
        return q;
    }());
    SetKey(beam, Selectable::kExtentsMinKey, Vector3(-6.0f, -0.5f, -0.5f));
    SetKey(beam, Selectable::kExtentsMaxKey, Vector3(6.0f, 0.5f, 0.5f));
    EXPECT_EQ(PickedAtCentre(true), "Beam");
    // Off to the side of the centre nothing lies on the ray.
    EXPECT_EQ(Selectable::FindAtScreenPos(0, 0, false), nullptr);
}

TEST_F(SelectableTest, AHigherRenderPriorityWinsEvenBehindAndAVeryLowOneIsNeverPicked) {
    AddCamera(mRoom, "Cam");
    Scene* overlay = MakeScene("Overlay", true);
    AddCamera(overlay, "OverlayCam");
    Place(mRoom, "Near", Vector3(0, 0, 5), mBoxClass);
    Place(overlay, "Behind", Vector3(0, 0, 20), mBoxClass);
    overlay->SetRenderPriority(1);
    EXPECT_EQ(PickedAtCentre(true), "Behind");
    overlay->SetRenderPriority(-1);
    EXPECT_EQ(PickedAtCentre(true), "Near");

    mRoom->SetRenderPriority(-10001);
    overlay->SetRenderPriority(-10001);
    EXPECT_EQ(PickedAtCentre(false), "");
}

TEST_F(SelectableTest, ACameraInsideABoxNeverPicksItButPicksTheBoxBeyond) {
    AddCamera(mRoom, "Cam");
    Ptr<Agent> shell = Place(mRoom, "Shell", Vector3(0, 0, 0.25f), mBoxClass);
    Place(mRoom, "Beyond", Vector3(0, 0, 5), mBoxClass);
    EXPECT_EQ(PickedAtCentre(true), "Beyond");
    EXPECT_FALSE(RecordOf(shell)->HitTest(kCentreX, kCentreY));
}

TEST_F(SelectableTest, ARecordThatIsNotGameSelectableIsMissedByTheGamePickAndFoundByTheFullPick) {
    AddCamera(mRoom, "Cam");
    Ptr<Agent> box = Place(mRoom, "Box", Vector3(0, 0, 5), mBoxClass);
    SetKey(box, Selectable::kGameSelectableKey, false);
    EXPECT_EQ(PickedAtCentre(true), "");
    EXPECT_EQ(PickedAtCentre(false), "Box");
}

TEST_F(SelectableTest, ExcludedRecordsAreNeverPickedButStillHitTested) {
    AddCamera(mRoom, "Cam");
    struct Case {
        const char* what;
        void (*exclude)(Scene* scene, const Ptr<Agent>& agent);
        void (*restore)(Scene* scene, const Ptr<Agent>& agent);
    };
    const Case cases[] = {
        {"hidden agent", [](Scene*, const Ptr<Agent>& a) { a->SetVisible(false); },
         [](Scene*, const Ptr<Agent>& a) { a->SetVisible(true); }},
        {"hidden scene", [](Scene* s, const Ptr<Agent>&) { s->SetHidden(true); },
         [](Scene* s, const Ptr<Agent>&) { s->SetHidden(false); }},
        {"input disabled", [](Scene* s, const Ptr<Agent>&) { s->mbInputEnabled = false; },
         [](Scene* s, const Ptr<Agent>&) { s->mbInputEnabled = true; }},
    };
    Ptr<Agent> box = Place(mRoom, "Box", Vector3(0, 0, 5), mBoxClass);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(PickedAtCentre(true), "Box");
        c.exclude(mRoom, box);
        EXPECT_EQ(PickedAtCentre(false), "");
        EXPECT_TRUE(RecordOf(box)->HitTest(kCentreX, kCentreY));
        c.restore(mRoom, box);
    }
}

TEST_F(SelectableTest, TheCamerasOwnAgentIsNeverPickedButHitTestSeesIt) {
    const Handle<PropertySet> selectableCamera = ClassOf("selcam.prop", mCameraFile);
    Of(selectableCamera).AddParent(mSelectableFile, false);
    Ptr<Agent> camera = CreateAndSetUp(mRoom, "Cam", selectableCamera);
    mRoom->AddCameraLayer(String("base"), Scene::NewCameraLayerOwnerID());
    mRoom->PushCamera(camera.Get());
    // Its box lies wholly ahead of the camera.
    SetKey(camera, Selectable::kExtentsMinKey, Vector3(-1.0f, -1.0f, 4.0f));
    SetKey(camera, Selectable::kExtentsMaxKey, Vector3(1.0f, 1.0f, 6.0f));
    ASSERT_NE(RecordOf(camera), nullptr);
    EXPECT_EQ(PickedAtCentre(false), "");
    EXPECT_TRUE(RecordOf(camera)->HitTest(kCentreX, kCentreY));
}

TEST_F(SelectableTest, WithoutASceneCameraNothingIsPickedOrHit) {
    Ptr<Agent> box = Place(mRoom, "Box", Vector3(0, 0, 5), mBoxClass);
    EXPECT_EQ(PickedAtCentre(false), "");
    EXPECT_FALSE(RecordOf(box)->HitTest(kCentreX, kCentreY));
}
