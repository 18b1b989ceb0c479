#include "MetaTestTypes.h"

int TestCounted::sConstructed = 0;
int TestCounted::sCopied = 0;
int TestCounted::sDestroyed = 0;
int TestCounted::sBuilderRuns = 0;

void TestPoint::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<TestPoint> b(description);
    b.Member<&TestPoint::x>("x");
    b.Member<&TestPoint::y>("y");
}

void TestShape::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<TestShape> b(description);
    b.Member<&TestShape::mSides>("mSides");
}

void TestLabel::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<TestLabel> b(description);
    b.Member<&TestLabel::mText>("mText");
}

void TestCircle::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<TestCircle> b(description);
    b.BaseClass<TestShape>();
    b.BaseClass<TestLabel>();
    b.Member<&TestCircle::mRadius>("mRadius");
    b.Member<&TestCircle::mCentre>("mCentre");
}

void TestEmpty::RegisterMetaClass(MetaClassDescription*) {}

void TestCounted::RegisterMetaClass(MetaClassDescription* description) {
    ++sBuilderRuns;
    MetaClassBuilder<TestCounted> b(description);
    b.Member<&TestCounted::mValue>("mValue");
}
