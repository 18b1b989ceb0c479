#include "motion/WalkBoxes.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MathTypes.h"
#include "meta/MetaClassBuilder.h"

void WalkBoxes::Edge::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Edge> b(description);
    b.Member<&Edge::mV1, int>("mV1");
    b.Member<&Edge::mV2, int>("mV2");
    b.Member<&Edge::mEdgeDest, int>("mEdgeDest");
    b.Member<&Edge::mEdgeDestEdge, int>("mEdgeDestEdge");
    b.Member<&Edge::mEdgeDir, int>("mEdgeDir");
    b.Member<&Edge::mMaxRadius>("mMaxRadius");
}

void WalkBoxes::Tri::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Tri> b(description);
    b.Member<&Tri::mFlags>("mFlags");
    b.Member<&Tri::mNormal, int>("mNormal");
    b.Member<&Tri::mQuadBuddy, int>("mQuadBuddy");
    b.Member<&Tri::mMaxRadius>("mMaxRadius");
    b.Member<&Tri::mVerts>("mVerts");
    b.Member<&Tri::mEdgeInfo>("mEdgeInfo");
    b.Member<&Tri::mVertOffsets>("mVertOffsets");
    b.Member<&Tri::mVertScales>("mVertScales");
}

void WalkBoxes::Vert::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Vert> b(description);
    b.Member<&Vert::mFlags>("mFlags");
    b.Member<&Vert::mPos>("mPos");
}

void WalkBoxes::Quad::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Quad> b(description);
    b.Member<&Quad::mVerts>("mVerts");
}
