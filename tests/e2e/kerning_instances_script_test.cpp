// The Kerning and Instances tabs of the font-info window on the real window, on a small
// family made here: a pair's value typed as 0 removes the pair in one undo step, an added
// instance never takes a name another instance has, and an export whose instances would
// share a file writes nothing and says why.
#include <filesystem>

#include <gtest/gtest.h>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/project/project.h"
#include "support/gui_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

model::Layer kerning_instances_square(double side) {
    model::Layer layer;
    layer.width = 600;
    model::Contour c;
    c.closed = true;
    for (auto [x, y] : {std::pair{0.0, 0.0}, {0.0, side}, {side, side}, {side, 0.0}}) {
        model::Node n;
        n.x = x;
        n.y = y;
        c.nodes.push_back(n);
    }
    layer.contours.push_back(c);
    return layer;
}

// Two masters on a weight axis, the glyphs Lcaron and T, the pair Lcaron @T at −99 in both
// masters, and the instances named in `instances`.
model::Font kerning_instances_family(std::initializer_list<const char*> instances) {
    model::Font font;
    font.info.family = "Pairs";
    font.axes.push_back(model::Axis{"wght", "Weight", 100, 100, 900, {}});
    model::Master light = font.masters.front();
    light.name = "Light";
    light.location = {{"wght", 100}};
    model::Master bold = light;
    bold.id = "m02";
    bold.name = "Bold";
    bold.location = {{"wght", 900}};
    font.masters = {light, bold};
    for (auto [name, code] : {std::pair{"Lcaron", 0x13Du}, {"T", 0x54u}}) {
        auto g = model::Glyph::make(name, code);
        g.layers.emplace(light.id, kerning_instances_square(100));
        g.layers.emplace(bold.id, kerning_instances_square(200));
        font.add_glyph(std::move(g));
    }
    font.groups["public.kern2.T"] = {"T"};
    for (model::Master& m : font.masters) m.kerning["Lcaron"]["public.kern2.T"] = -99;
    for (const char* name : instances) font.instances.push_back(model::Instance{name, {{"wght", 400}}});
    font.reindex();
    return font;
}

std::optional<double> kerning_instances_pair(const model::Font& font) {
    const auto& kerning = font.masters.front().kerning;
    auto row = kerning.find("Lcaron");
    if (row == kerning.end()) return std::nullopt;
    auto it = row->second.find("public.kern2.T");
    if (it == row->second.end()) return std::nullopt;
    return it->second;
}

class KerningInstancesScript : public test::GuiTest {
protected:
    fs::path save(const model::Font& font) {
        const fs::path path = dir / "pairs.quillery";
        EXPECT_TRUE(project::save(font, path).has_value());
        return path;
    }
    std::string save_line(const char* name) const { return "action savefont " + (dir / name).string() + "\nwait 2\n"; }
    model::Font load(const char* name) const {
        auto font = project::load(dir / name);
        EXPECT_TRUE(font) << name;
        if (!font) return model::Font{};
        return std::move(*font);
    }
    test::TempDir dir;
};

// Typed over the value of the filtered pair and confirmed with Enter: 0 removes the pair,
// −50 sets it; one Ctrl+Z brings back −99 either way.
TEST_F(KerningInstancesScript, AValueTypedIntoAPairRowSetsItAndZeroRemovesIt) {
    const fs::path font = save(kerning_instances_family({"Regular"}));
    struct Case {
        const char* typed;
        std::optional<double> after;
    };
    for (const Case& c : {Case{"0", std::nullopt}, Case{"-50", -50.0}}) {
        SCOPED_TRACE(c.typed);
        const std::string script = std::string("waitfor \"FONT\"\nclick \"KERNING\"\nwait 3\n") +
                                   "click \"filter\"\ntype Lcaron\nwait 3\n"
                                   "dbl \"Kerning Lcaron @T\"\nwait 3\ntype " + c.typed + "\nwait 2\nkey Enter\nwait 4\n" +
                                   save_line("typed.quillery") + "key Z cmd\nwait 4\n" + save_line("undone.quillery");
        const test::GuiRun run = test::run_interface_script(dir, script, {font.string(), "--info"});
        ASSERT_EQ(run.run.status, 0) << run.run.err;
        EXPECT_EQ(kerning_instances_pair(load("typed.quillery")), c.after) << run.run.err;
        EXPECT_EQ(kerning_instances_pair(load("undone.quillery")), std::optional(-99.0)) << run.run.err;
        // The other master keeps its pair.
        EXPECT_EQ(load("typed.quillery").masters[1].kerning.at("Lcaron").at("public.kern2.T"), -99);
    }
}

TEST_F(KerningInstancesScript, AnAddedInstanceTakesANameNoOtherInstanceHas) {
    const fs::path font = save(kerning_instances_family({"Regular", "Regular 2"}));
    const std::string script = "waitfor \"FONT\"\nclick \"INSTANCES\"\nwait 3\nclick \"Add an instance\"\nwait 2\n"
                               "click \"Add an instance\"\nwait 3\n" + save_line("added.quillery");
    const test::GuiRun run = test::run_interface_script(dir, script, {font.string(), "--info"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    std::vector<std::string> names;
    for (const model::Instance& i : load("added.quillery").instances) names.push_back(i.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Regular", "Regular 2", "Regular 3", "Regular 4"}));
    EXPECT_TRUE(run.has_widget("text-field \"Instance name 4\"")) << run.widgets;
}

// Two instances of one name: the export refuses before writing a file, in both languages;
// renamed, the same export writes both.
TEST_F(KerningInstancesScript, AnExportWhoseInstancesWouldShareAFileWritesNothing) {
    struct Case {
        const char* lang;
        const char* says;
    };
    for (const Case& c : {Case{"LANG=en_US.UTF-8", "Two instances have the same name and would be written to the same "
                                                   "file (Pairs-Regular)"},
                          Case{"LANG=fr_FR.UTF-8", "Deux instances portent le même nom et seraient écrites dans le "
                                                   "même fichier (Pairs-Regular)"}}) {
        SCOPED_TRACE(c.lang);
        const fs::path font = save(kerning_instances_family({"Regular", "Medium", "Regular"}));
        const fs::path out = dir / "out";
        fs::remove_all(out);
        fs::create_directories(out);
        const test::GuiRun run =
            test::run_interface_script(dir, "action export " + out.string() + "\nwait 60\n", {font.string()}, {c.lang});
        ASSERT_EQ(run.run.status, 0) << run.run.err;
        EXPECT_NE(run.run.err.find(c.says), std::string::npos) << run.run.err;
        EXPECT_TRUE(fs::is_empty(out)) << fs::begin(fs::directory_iterator(out))->path();
    }
    const fs::path font = save(kerning_instances_family({"Regular", "Medium", "Book"}));
    const fs::path out = dir / "out";
    fs::remove_all(out);
    fs::create_directories(out);
    const test::GuiRun run = test::run_interface_script(dir, "action export " + out.string() + "\nwaitfor \"Open the folder\" 20000\nwait 3\n",
                                                        {font.string()});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    for (const char* file : {"Pairs-Regular.ttf", "Pairs-Medium.ttf", "Pairs-Book.ttf"})
        EXPECT_TRUE(fs::exists(out / file)) << file << "\n" << run.run.err;
}

}  // namespace
}  // namespace quillery
