/*
 * Checks how the Pizzeria value types are written, read and turned into text, all in memory. The
 * writing tests turn a value into an envelope string and compare its element names, texts and
 * namespaces. The reading tests go the other way: hand-written reply fragments go into a
 * ReplyReader, whose deserializer is passed to TypeDeserializer along with a target that already
 * holds old values, so that replaced and untouched members can be told apart. The fixed fragments
 * DETAILS and CHEESE are constants, so the tests can run in any order.
 */
#include "pizzeriaserializers.h"

#include "kivo/drovik/drovikexception.h"
#include "kivo/samplestest/soapsnippets.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using Kivo::Drovik::TypeDeserializer;
using Kivo::Drovik::TypeSerializer;
using Kivo::Test::bodyElements;
using Kivo::Test::ReplyReader;
using Kivo::Test::writeMessage;
using Names = std::vector<std::string>;

namespace
{

// The info text is set separately because the constructor used here takes just name and price. An
// empty info is still written: the topped pizza below expects an addInfo element for "Salami" too.
Pizzeria::ExtTopping topping(const std::string& name, Kivo::UInt32 price, const std::string& info)
{
    Pizzeria::ExtTopping t(name, price);
    t.setAddInfo(info);
    return t;
}

// T is deduced from the value, which selects the matching TypeSerializer. The lambda holds
// references to the arguments, so it is of use only during this call.
template <class T> std::string written(const std::string& name, const T& value)
{
    return writeMessage([&](Kivo::Drovik::Serializer& s) { TypeSerializer<T>::serialize(name, value, s); });
}

// Calories of 800 differ from a new pizza's 350, so a check on calories shows whether this element
// was read.
const std::string DETAILS = "<p:details><p:calories>800</p:calories><p:carboHydrates>90.5</"
                            "p:carboHydrates><p:percentFat>21</p:percentFat>"
                            "</p:details>";
// The content of one topping without its enclosing element; the caller wraps it in p:toppings,
// once for each list entry.
const std::string CHEESE = "<p:name>Cheese</p:name><p:price>100</p:price><p:addInfo>soft</p:addInfo>";

} // namespace

TEST(PizzeriaTypes, StructuresAreWrittenInWireOrder)
{
    // The setters run in another order than the expected elements, zip first here but last in the
    // envelope, so the order written cannot come from the order of the calls.
    Pizzeria::DeliveryAddress address;
    address.setZip("76543");
    address.setPhoneNo("(939) 123 4567");
    address.setPersonName("Jane Doe");
    address.setStreetName("Walnut Street");
    address.setState("NT");
    address.setHouseNo(4231);
    address.setCityName("Springfield");
    address.setDetails({2.5});
    // No details are set, so the 350, 12 and 35 expected below are the defaults.
    Pizzeria::Pizza plain("Margherita", 450);
    Pizzeria::Pizza topped("Salame", 600);
    topped.setToppings({topping("Cheese", 100, "soft"), topping("Salami", 150, "")});

    const struct
    {
        const char* what;
        std::string envelope;
        // Names in document order with the nesting flattened: a list has no element of its own, so
        // two toppings show as "toppings", "name", "price", "addInfo" twice over.
        Names elements;
        std::vector<std::string> texts; // appear in this order
    } cases[] = {
        {"topping",
         written("return", topping("Cheese", 100, "soft")),
         {"m", "return", "name", "price", "addInfo"},
         {">Cheese<", ">100<", ">soft<"}},
        {"address",
         written("deliverTo", address),
         {"m", "deliverTo", "cityName", "details", "milesAway", "houseNo", "state", "streetName",
          "personName", "phoneNo", "zip"},
         {">Springfield<", ">2.5<", ">4231<", ">NT<", ">Walnut Street<", ">Jane Doe<", ">(939) 123 4567<",
          ">76543<"}},
        {"pizza without toppings",
         written("pizza", plain),
         {"m", "pizza", "basePrice", "details", "calories", "carboHydrates", "percentFat", "name"},
         {">450<", ">350<", ">12<", ">35<", ">Margherita<"}},
        {"pizza with toppings",
         written("pizza", topped),
         {"m", "pizza", "basePrice", "details", "calories", "carboHydrates", "percentFat", "name", "toppings",
          "name", "price", "addInfo", "toppings", "name", "price", "addInfo"},
         {">Salame<", ">Cheese<", ">soft<", ">Salami<"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.elements, bodyElements(c.envelope)) << c.envelope;
        // Each search starts where the previous text was found, so a text that occurs only earlier
        // in the envelope fails. Neighbouring entries must differ to stand for two places.
        std::string::size_type at = 0;
        for (const auto& text : c.texts)
        {
            at = c.envelope.find(text, at);
            // A fatal check, because a position of npos would make each later search fail as well.
            ASSERT_NE(std::string::npos, at) << text << " in " << c.envelope;
        }
    }
}

// The structures have to use the namespace in force on the serializer and bring none of their own.
TEST(PizzeriaTypes, StructureMembersTakeTheCurrentNamespace)
{
    const std::string envelope = writeMessage(
        [](Kivo::Drovik::Serializer& serializer)
        {
            // Push and pop enclose the call, so the property is restored before writeMessage gets
            // control back.
            serializer.pushProperty(Kivo::Drovik::SerializerBase::PROP_NAMESPACE, "urn:outer");
            TypeSerializer<Pizzeria::Pizza>::serialize("pizza", Pizzeria::Pizza("P"), serializer);
            serializer.popProperty(Kivo::Drovik::SerializerBase::PROP_NAMESPACE);
        });
    // "calories" lies one level deeper, inside details, and shows that the namespace reaches
    // nested structures.
    for (const char* element : {"pizza", "basePrice", "calories", "name"})
        EXPECT_EQ("urn:outer", Kivo::Test::namespaceOf(envelope, element)) << element;
    // Element names and the pizza's name "P" do not contain this word, so finding it would mean
    // that another namespace was written.
    EXPECT_EQ(std::string::npos, envelope.find("pizzeria")) << envelope;
}

TEST(PizzeriaTypes, DefaultsAndTexts)
{
    const Pizzeria::Pizza pizza;
    EXPECT_EQ("", pizza.getName());
    EXPECT_EQ(400u, pizza.getBasePrice());
    EXPECT_EQ(350.0, pizza.getDetails().calories);
    EXPECT_EQ(12.0, pizza.getDetails().carboHydrates);
    EXPECT_EQ(35.0, pizza.getDetails().percentFat);
    EXPECT_TRUE(pizza.getToppings().empty());

    // Prices are in cents, but the text treats them differently: the pizza's 450 becomes 4.50,
    // while the topping's 100 is printed as it is.
    Pizzeria::Pizza margherita("Margherita", 450);
    margherita.setToppings({Pizzeria::ExtTopping("Cheese", 100)});
    Pizzeria::DeliveryAddress address;
    address.setPersonName("Jane Doe");
    address.setStreetName("Walnut Street");
    address.setHouseNo(4231);
    address.setCityName("Springfield");
    address.setZip("76543");
    // A copy, so that the shorter text can still be checked on the first address. There the empty
    // state and phone number vanish together with their separators.
    Pizzeria::DeliveryAddress full = address;
    full.setState("NT");
    full.setPhoneNo("(939) 123 4567");
    const struct
    {
        std::string text;
        std::string expected;
    } texts[] = {
        {margherita.toString(), "Margherita([Cheese,100] Price: 4.50)"},
        {Pizzeria::Pizza("Margherita").toString(), "Margherita( Price: 4.00)"},
        {address.toString(), "Jane Doe, Walnut Street 4231, Springfield, 76543"},
        {full.toString(), "Jane Doe, Walnut Street 4231, Springfield, 76543, NT, Phone: (939) 123 4567"},
    };
    for (const auto& t : texts)
        EXPECT_EQ(t.expected, t.text);
}

TEST(PizzeriaTypes, PizzasAreReadMemberByMember)
{
    // The starting value for each case. Its price of 999 has to become 450 every time, while "Old"
    // and "Ham" survive where the reply does not get as far as replacing them.
    Pizzeria::Pizza kept("Old", 999);
    kept.setToppings({topping("Ham", 1, "")});
    const struct
    {
        const char* what;
        std::string reply;
        std::string missing; // the member reported missing, if any
        std::string name;
        double calories;
        // Toppings that are read replace the old list, giving two "Cheese" and no "Ham". Absent
        // toppings raise no exception and leave "Ham" in place.
        Names toppings;
    } cases[] = {
        {"complete",
         "<p:return><p:basePrice>450</p:basePrice>" + DETAILS + "<p:name>Margherita</p:name><p:toppings>" +
             CHEESE + "</p:toppings><p:toppings>" + CHEESE + "</p:toppings></p:return>",
         "",
         "Margherita",
         800.0,
         {"Cheese", "Cheese"}},
        {"no toppings",
         "<p:return><p:basePrice>450</p:basePrice>" + DETAILS + "<p:name>Margherita</p:name></p:return>",
         "",
         "Margherita",
         800.0,
         {"Ham"}},
        {"no name",
         "<p:return><p:basePrice>450</p:basePrice>" + DETAILS + "</p:return>",
         "name",
         "Old",
         800.0,
         {"Ham"}},
        // A member out of wire order counts as absent.
        {"out of order",
         "<p:return><p:basePrice>450</p:basePrice><p:name>M</p:name>" + DETAILS + "</p:return>",
         "details",
         "Old",
         350.0,
         {"Ham"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh copy, since a failed read leaves its target partly changed and would spoil the
        // next case.
        Pizzeria::Pizza pizza = kept;
        ReplyReader reader(c.reply);
        std::string missing;
        try
        {
            TypeDeserializer<Pizzeria::Pizza>::deserialize("return", true, reader.deserializer(), pizza);
        }
        catch (const Kivo::Drovik::MissingParamException& exc)
        {
            missing = exc.message();
        }
        // Searching for an empty text succeeds at once, so for replies without a missing member
        // the next check is the one that decides.
        EXPECT_NE(std::string::npos, missing.find(c.missing)) << missing;
        EXPECT_EQ(c.missing.empty(), missing.empty()) << missing;
        // Members read before a missing one keep their new values.
        EXPECT_EQ(450u, pizza.getBasePrice());
        // In the out-of-order case reading stops at details, because name comes in its place;
        // calories therefore stay at 350 and the name stays "Old".
        EXPECT_EQ(c.calories, pizza.getDetails().calories);
        EXPECT_EQ(c.name, pizza.getName());
        Names toppingNames;
        for (const auto& t : pizza.getToppings())
            toppingNames.push_back(t.getName());
        EXPECT_EQ(c.toppings, toppingNames);
    }
}

TEST(PizzeriaTypes, ListsAndSetsEndAtTheFirstOtherElement)
{
    const std::string pizza = "<p:basePrice>1</p:basePrice>" + DETAILS + "<p:name>P</p:name>";
    ReplyReader pizzas("<p:return>" + pizza + "</p:return><p:return>" + pizza + "</p:return><p:return>" +
                       pizza + "</p:return><p:other/>");
    // Five elements to start with and three expected: the old content is dropped, neither kept nor
    // added to.
    std::vector<Pizzeria::Pizza> list(5);
    EXPECT_TRUE(TypeDeserializer<std::vector<Pizzeria::Pizza>>::deserialize("return", true,
                                                                            pizzas.deserializer(), list));
    // Fatal, because list[2] is read next.
    ASSERT_EQ(3u, list.size());
    // Elements made while reading have a new pizza's defaults where the reply is silent.
    EXPECT_TRUE(list[2].getToppings().empty());

    // Here the end of the reply ends the set. The second "b" collapses into the first, and "stale"
    // has to be gone.
    ReplyReader names("<p:return>b</p:return><p:return>a</p:return><p:return>b</p:return>");
    std::set<std::string> set{"stale"};
    EXPECT_TRUE(
        TypeDeserializer<std::set<std::string>>::deserialize("return", true, names.deserializer(), set));
    // The extra parentheses keep the macro from splitting its argument at the comma between the
    // braces.
    EXPECT_EQ((std::set<std::string>{"a", "b"}), set);

    // With no matching element at all the result is false and the target keeps its content, unlike
    // the lists above, which were replaced.
    ReplyReader none("<p:other/>");
    std::vector<Pizzeria::ExtTopping> toppings{topping("Kept", 1, "")};
    EXPECT_FALSE(TypeDeserializer<std::vector<Pizzeria::ExtTopping>>::deserialize(
        "return", true, none.deserializer(), toppings));
    EXPECT_EQ(1u, toppings.size());
}
