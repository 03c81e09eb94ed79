// The font builder: a UFO folder to a static TrueType binary.
//
// Stages with plain data between them: the sources are read, every glyph's outline is
// converted to quadratic contours (in parallel), components are kept or decomposed, the glyph
// table is encoded, the layout tables are compiled from the feature code, and the remaining
// tables are derived from all of that before the sfnt assembly. Each table is written in the
// file of its name; the variable font's steps are in variable.cpp.
#include <fmt/format.h>

#include <exception>
#include <expected>

#include "core/compile/builder.h"
#include "core/lang/lang.h"
#include "core/model/glyph.h"
#include "core/threads/threads.h"

namespace quillery::compile {

namespace detail {

Error fault(Error::Kind kind, std::string_view glyph) {
    Error e;
    e.kind = kind;
    e.glyph = std::string(glyph);
    return e;
}

Error master_value_fault(Error::Kind kind, std::string_view table, std::string_view glyph, std::string_view master, double value) {
    Error e;
    e.kind = kind;
    (kind == Error::Kind::metric_out_of_range ? e.name : e.glyph) = std::string(glyph);
    e.table = std::string(table);
    e.master = std::string(master);
    e.values = {fmt::format("{}", value)};
    return e;
}

Error too_many_points(std::string_view glyph) { return fault(Error::Kind::too_many_placed_points, glyph); }
Error nested_too_deep(std::string_view glyph) { return fault(Error::Kind::components_too_deep, glyph); }

Error table_fault(Error::Kind kind, std::string_view table, std::vector<std::string> values) {
    Error e;
    e.kind = kind;
    e.table = std::string(table);
    e.values = std::move(values);
    return e;
}

int checked_advance(double width, std::string_view glyph, std::string_view table, std::string_view master) {
    const auto rounded = font_round(width);
    if (rounded >= 0 && rounded <= 0xFFFF) return static_cast<int>(rounded);
    if (!master.empty()) throw master_value_fault(Error::Kind::advance_out_of_range, table, glyph, master, width);
    Error e = fault(Error::Kind::advance_out_of_range, glyph);
    e.table = std::string(table);
    throw e;
}

namespace {

std::int64_t field_value(double v, std::int64_t lowest, std::int64_t highest, std::string_view table, std::string_view field) {
    const auto rounded = font_round(v);
    if (rounded >= lowest && rounded <= highest) return rounded;
    Error e = table_fault(Error::Kind::table_value_out_of_range, table,
                          {fmt::format("{}", v), lowest < 0 ? fmt::format("−{}", -lowest) : fmt::format("{}", lowest),
                           fmt::format("{}", highest)});
    e.name = std::string(field);
    throw e;
}

}  // namespace

unsigned u16_of(double v, std::string_view table, std::string_view field) {
    return static_cast<unsigned>(field_value(v, 0, 0xFFFF, table, field));
}

int i16_of(double v, std::string_view table, std::string_view field) {
    return static_cast<int>(field_value(v, -32768, 32767, table, field));
}

namespace {
thread_local unsigned loop_threads = 0;
}  // namespace

unsigned loop_workers() { return loop_threads; }
void set_loop_workers(unsigned workers) { loop_threads = workers; }

void parallel_for(std::size_t n, const std::function<void(std::size_t)>& work) {
    threads::parallel_for(n, work, {.workers = loop_threads, .per_thread = 64, .chunk = 16});
}

void Build::parallel_stages(Clock::time_point t0, const std::vector<const ufo::UfoGlyph*>& order, Bytes& glyf, Bytes& loca,
                            bool& long_loca) {
    // The feature code reads only the glyphs' names, code points and anchors: the outlines are
    // converted on a thread of their own meanwhile. The feature compiler stays on the calling
    // thread, whose allocator keeps its memory warm from one build to the next. A fault of the
    // outlines comes first, as it would one stage after the other.
    // A variable font's own work goes on the same thread, before the outlines and after the
    // glyph table; its fault comes after the layout's, as when it came once the layout was done.
    std::exception_ptr outline_fault, variation_fault, layout_fault;
    std::optional<Error> layout_error;
    auto outline_road = [&] {
        // The loops of this thread leave one processor to the layout tables, the longer road
        // (the thread is kept for other work afterwards: its own count comes back).
        const unsigned processors = threads::worker_count(0);
        const unsigned kept = loop_workers();
        set_loop_workers(processors > 2 ? processors - 1 : 0);
        try {
            if (before_outlines) before_outlines();
            outlines(order);
            glyph_table(glyf, loca, long_loca);
        } catch (...) {
            outline_fault = std::current_exception();
        }
        times.outlines = seconds_since(t0);
        if (!outline_fault && after_glyph_table) {
            const auto variations_start = Clock::now();
            try {
                after_glyph_table(*this);
            } catch (...) {
                variation_fault = std::current_exception();
            }
            times.tables += seconds_since(variations_start);
        }
        set_loop_workers(kept);
    };
    auto layout_road = [&] {
        const auto layout_start = Clock::now();
        try {
            layout_error = compile_layout(named_glyphs(order));
        } catch (...) {
            layout_fault = std::current_exception();
        }
        times.layout = seconds_since(layout_start);
    };
    threads::beside(outline_road, layout_road);
    if (outline_fault) std::rethrow_exception(outline_fault);
    if (layout_fault) std::rethrow_exception(layout_fault);
    if (layout_error) throw *layout_error;
    if (variation_fault) std::rethrow_exception(variation_fault);
}

Bytes Build::run() {
    const auto start = Clock::now();
    times.tables = 0;
    info = read_info(ufo.info, &ufo.lib);
    Bytes glyf, loca;
    bool long_loca = false;
    std::vector<const ufo::UfoGlyph*> order;
    try {
        order = glyph_order();
    } catch (...) {
        // The work before the outlines came before the order once: its fault comes first.
        if (before_outlines) before_outlines();
        throw;
    }
    parallel_stages(start, order, glyf, loca, long_loca);

    const auto t0 = Clock::now();
    HorizontalMetrics hm = horizontal_metrics();
    std::vector<cff::SfntTable> tables;
    auto add = [&](const char (&tag)[5], Bytes bytes) { tables.push_back({cff::make_tag(tag), std::move(bytes)}); };
    add("head", head_table(hm, long_loca));
    add("hhea", hhea_table(hm));
    add("hmtx", std::move(hm.hmtx));
    add("maxp", maxp_table());
    add("OS/2", os2_table(hm));
    add("name", name_table());
    add("cmap", cmap_table());
    add("post", post_table());
    if (info.tables.gasp) add("gasp", gasp_table());
    add("glyf", std::move(glyf));
    add("loca", std::move(loca));
    for (auto& [tag, bytes] : features.tables) {
        if (tag.size() != 4) continue;
        char t[5] = {tag[0], tag[1], tag[2], tag[3], 0};
        add(t, std::move(bytes));
    }
    if (variation_tables) variation_tables(*this, tables);
    Bytes out = cff::build_sfnt(0x00010000, std::move(tables));
    times.tables += seconds_since(t0);
    if (request.glyph_order) {
        request.glyph_order->clear();
        request.glyph_order->reserve(glyphs.size());
        for (const TtGlyph& g : glyphs) request.glyph_order->push_back(g.name);
    }
    if (request.warnings)
        for (Error& warning : feature_warnings) note_warning(*request.warnings, std::move(warning));
    return out;
}

}  // namespace detail

using namespace detail;

namespace {

// A failure of the build turned into its error.
template <class F>
std::expected<Bytes, Error> guarded(F&& build) {
    try {
        return build();
    } catch (const Error& e) {
        return std::unexpected(e);
    } catch (const std::exception& e) {
        return std::unexpected(Error{.kind = Error::Kind::internal_cause, .detail = e.what()});
    } catch (...) {
        return std::unexpected(Error{.kind = Error::Kind::internal_cause, .detail = "?"});
    }
}

}  // namespace

std::expected<Bytes, Error> build_sources(const std::string& path, StageTimes* times, const BuildRequest& request) {
    StageTimes local;
    StageTimes& t = times ? *times : local;
    return guarded([&]() -> std::expected<Bytes, Error> {
        if (path.ends_with(".designspace")) return build_variable_file(path, t, request);
        auto t0 = Clock::now();
        // The build draws from the default layer alone: the others are not read.
        auto ufo = ufo::read_ufo(path, {.layers = std::set<std::string, std::less<>>{}});
        t.read = seconds_since(t0);
        if (!ufo) return std::unexpected(Error{.kind = Error::Kind::read, .read = std::move(ufo.error())});
        // Its feature code's includes are read beside it.
        std::filesystem::path folder = std::filesystem::absolute(std::filesystem::path(path)).lexically_normal();
        if (!folder.has_filename()) folder = folder.parent_path();
        ufo->include_folder = folder.parent_path().string();
        Build b{*ufo, t, {}, {}, {}, {}, {}, {}, {}};
        // Its warnings name the UFO, as its faults do.
        std::vector<Error> warned;
        b.request = with_warnings(request, warned);
        try {
            Bytes out = b.run();
            for (Error& warning : warned) {
                warning.file = path;
                note_warning(*request.warnings, std::move(warning));
            }
            return out;
        } catch (Error& e) {
            e.file = path;  // the one UFO every record is in
            throw;
        }
    });
}

std::expected<Bytes, Error> build_sources(const ufo::Sources& sources, StageTimes* times, const BuildRequest& request) {
    StageTimes local;
    StageTimes& t = times ? *times : local;
    return guarded([&]() -> std::expected<Bytes, Error> {
        if (sources.ufos.empty()) throw Error{.kind = Error::Kind::no_source};
        if (!sources.designspace) {
            Build b{sources.ufos.front().second, t, {}, {}, {}, {}, {}, {}, {}};
            b.request = request;
            return b.run();
        }
        std::vector<Error> warned;
        try {
            Bytes out = build_variable(&*sources.designspace, [&](const std::string& filename) -> const ufo::UfoFont& {
                for (const auto& [file, ufo] : sources.ufos)
                    if (file == filename) return ufo;
                throw Error{.kind = Error::Kind::missing_source, .name = filename};
            }, t, Clock::now(), with_warnings(request, warned));
            for (Error& warning : warned) {
                warning.file.clear();
                note_warning(*request.warnings, std::move(warning));
            }
            return out;
        } catch (Error& e) {
            // Sources held in memory are no files: the caller names the one it read, if any.
            e.file.clear();
            throw;
        }
    });
}

}  // namespace quillery::compile
