#include "meta/UIDTypes.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassBuilder.h"

void MetaClassRegistration<UID::Generator>::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<UID::Generator> b(description);
    b.Member<&UID::Generator::miNextUniqueID>("miNextUniqueID");
}

void MetaClassRegistration<UID::Owner>::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<UID::Owner> b(description);
    b.Member<&UID::Owner::miUniqueID>("miUniqueID", kMetaMemberSetOnly20);
}
