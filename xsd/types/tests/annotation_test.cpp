/*
 * Tests how annotations are copied into components and assigned to one another. The list of
 * contents is copied, but its entries are shared, so a change to an entry shows in each copy while
 * a later addition does not. The tests also check which object's id is reported and what contents
 * built from empty arguments return.
 */
#include "kivo/xsd/types/xsdexception.h"
#include "kivo/xsd/types/annotatedobject.h"
#include "kivo/xsd/types/annotation.h"
#include "kivo/xsd/types/appinfo.h"
#include "kivo/xsd/types/documentation.h"
#include "kivo/xsd/types/visitor.h"

#include <gtest/gtest.h>

using namespace Kivo::XSD::Types;
using Kivo::AutoPtr;

namespace {

// The smallest annotated component.
class Component : public AnnotatedObject
{
public:
    explicit Component(const std::string& id) : AnnotatedObject(id) {}
    Component(const std::string& id, const Annotation& annotation) : AnnotatedObject(id, annotation) {}
    // Empty because no test here sends a visitor to the component.
    void accept(Visitor&) const override {}
};

} // namespace

TEST(Annotation, StoredCopySharesContentsButNotLaterAdditions)
{
    Annotation annotation("ann");
    // Kept in a variable so that the entry can be changed after the annotation has been stored.
    AutoPtr<AppInfo> pInfo = new AppInfo("urn:source");
    annotation.annotationContent().push_back(pInfo);
    annotation.annotationContent().push_back(new Documentation("", "en"));

    AutoPtr<Component> pComponent = new Component("nid");
    pComponent->addAnnotation(annotation);
    // Added to the original after the copy was made, so the stored list must still have 2 entries
    // and not 3.
    annotation.annotationContent().push_back(new AppInfo(""));
    pInfo->setData("changed");

    const Annotation& stored = pComponent->getAnnotations().at(0);
    ASSERT_EQ(2u, stored.annotationContent().size());
    EXPECT_EQ("changed", stored.annotationContent()[0]->getData());
    EXPECT_EQ("ann", stored.id());
    // The id given to an Annotation is its own; seen through the Visitable base, the id is empty.
    EXPECT_EQ("", static_cast<const Visitable&>(stored).id());
    EXPECT_EQ("nid", pComponent->id());
}

TEST(Annotation, AssignmentSharesContentsAndSelfAssignmentKeepsThem)
{
    Annotation source("one");
    source.annotationContent().push_back(new AppInfo("s"));
    Annotation target("two");
    target = source;
    EXPECT_EQ("one", target.id());
    ASSERT_EQ(1u, target.annotationContent().size());
    // Comparing addresses shows that assignment shares the entry rather than cloning it.
    EXPECT_EQ(source.annotationContent()[0].get(), target.annotationContent()[0].get());

    Annotation& self = target;
    // Source and target are one object here. An assignment that emptied its target before copying
    // would leave 0 entries instead of 1.
    target = self;
    EXPECT_EQ("one", target.id());
    EXPECT_EQ(1u, target.annotationContent().size());
}

TEST(Annotation, ConstructorWithAnnotationAndContentDefaults)
{
    Annotation annotation("x");
    annotation.annotationContent().push_back(new Documentation("src", ""));
    AutoPtr<AnnotatedObject> pObject = new Component("cid", annotation);
    ASSERT_EQ(1u, pObject->getAnnotations().size());
    EXPECT_EQ("x", pObject->getAnnotations()[0].id());
    // The constructor taking an annotation shares entries just as addAnnotation does.
    EXPECT_EQ(annotation.annotationContent()[0], pObject->getAnnotations()[0].annotationContent()[0]);
    EXPECT_EQ("cid", pObject->id());

    AutoPtr<Documentation> pDoc = new Documentation("", "");
    EXPECT_EQ("", pDoc->language());
    EXPECT_EQ("", pDoc->source());
    EXPECT_EQ("", pDoc->getData());
    EXPECT_EQ("", pDoc->id());
}
