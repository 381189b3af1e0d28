/*
 * Checks that XSDVector works like a standard vector and can serve as a polymorphic base class.
 */
#include "kivo/xsd/types/xsdvector.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using Kivo::XSD::Types::XSDVector;

namespace
{

// The shape generated code gives a class of simple content over a list.
class Sizes : public XSDVector<int>
{
public:
    // The destructor writes through this pointer, so the flag must outlive the object.
    explicit Sizes(bool* pDestroyed) : _pDestroyed(pDestroyed) {}
    ~Sizes() override { *_pDestroyed = true; }

private:
    bool* _pDestroyed;
};

} // namespace

TEST(XSDVector, BehavesAsTheVectorOfItsItems)
{
    XSDVector<std::string> tokens{"a", "b"};
    tokens.push_back("c");
    EXPECT_EQ(3u, tokens.size());
    EXPECT_EQ("c", tokens.back());
    XSDVector<std::string> copy(tokens);
    copy[0] = "z";
    EXPECT_EQ("a", tokens[0]);
    // Parentheses ask for two items of value 7; braces would list the items 2 and 7.
    EXPECT_TRUE(XSDVector<int>(2, 7) == (XSDVector<int>{7, 7}));
}

TEST(XSDVector, DerivedClassIsDestroyedThroughTheBase)
{
    bool destroyed = false;
    std::unique_ptr<XSDVector<int>> p(new Sizes(&destroyed));
    p->push_back(1);
    p.reset();
    EXPECT_TRUE(destroyed);
}
