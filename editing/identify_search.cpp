// The identify search over the chosen chart cells; see identify_search.h.
#include "editing/identify_search.h"

#include "core/code_page.h"
#include "editing/identify_ode_hits.h"
#include "store/cell_entry.h"
#include "store/chart_library.h"
#include "store/data_source.h"
#include "store/oec_cell_store.h"
#include "store/oec_file.h"
#include "store/s57_dictionary.h"

namespace {

template <typename Definition>
std::u16string ChineseName(const Definition* definition, bool acronymWhenNone)
{
    if (definition == nullptr) return {};
    const auto name = definition->names.find("zh_CN");
    if (name != definition->names.end()) return Tavrik::FromUtf8(name->second);
    return acronymWhenNone ? Tavrik::FromUtf8(definition->acronym) : std::u16string();
}

// The reading buffers of one search, reused from hit to hit: a large area is assembled edge by
// edge, and a fresh buffer would grow (and copy) for every edge of it.
struct SearchScratch {
    Tavrik::OECFile::Feature feature;
    Tavrik::GeometryI geometry;
};

bool MakeHit(Tavrik::OECFile& cell, const std::string& cellName, const Tavrik::OECFile::FeatureHandle& handle,
             SearchScratch& scratch, IdentifyHit& hit)
{
    if (!handle.ReadGeometry(cell, scratch.geometry) || scratch.geometry.PointCount() < 1) return false;
    CopyGeometry(scratch.geometry, hit.geometry.Edit());
    Tavrik::OECFile::Feature& feature = scratch.feature;
    hit.kind = handle.prim;
    hit.bounds = Tavrik::BoundingRect(hit.geometry.Get().Points(), hit.geometry.Get().PointCount());
    hit.classCode = handle.classCode;
    hit.className = ChineseName(Tavrik::g_dictionary.FindClass(handle.classCode), false);
    hit.dataset = cellName;
    if (handle.ReadFeature(cell, feature)) {
        hit.key = Tavrik::FeatureKey::FromPacked(feature.Key());
        std::string value;
        for (const std::int32_t code : feature.AttributeCodes()) {
            if (!feature.GetAttrText(code, value)) continue;
            std::u16string name = ChineseName(Tavrik::g_dictionary.FindAttribute(code), true);
            if (name.empty()) name = Tavrik::FromUtf8(std::to_string(code));
            hit.attributes[std::move(name)] = value;
        }
    }
    return true;
}

// Walks the cells from the top down and stops after the first chart cell that contributed.
// Other entries (auxiliary charts) go to `other`, which may add hits without ending the walk.
template <typename HitTest, typename Other>
void Search(Tavrik::ChartLibrary& library, const std::vector<const Tavrik::CellEntry*>& cells,
            const IdentifyClassFilter& keep, std::vector<IdentifyHit>& hits, HitTest&& hitTest, Other&& other)
{
    hits.clear();
    Tavrik::OECFile::HitList found;
    SearchScratch scratch;
    for (auto entry = cells.rbegin(); entry != cells.rend(); ++entry) {
        if ((*entry)->kind != Tavrik::kCellKindOec) {
            other(**entry);
            continue;
        }
        Tavrik::OECFile* cell = library.CellStore().GetCell((*entry)->name);
        if (cell == nullptr) continue;
        const std::size_t before = hits.size();
        hitTest(*cell, found);
        for (const auto& handle : found) {
            if (keep && !keep(handle->classCode, handle->prim)) continue;
            IdentifyHit hit;
            if (!MakeHit(*cell, (*entry)->name, *handle, scratch, hit)) continue;
            hit.index = static_cast<std::int32_t>(hits.size());
            hits.push_back(std::move(hit));
        }
        Tavrik::OECFile::FreeHits(found);
        // A cell found damaged on the way is skipped whole rather than listed in part.
        if (cell->IsDamaged()) hits.resize(before);
        if (hits.size() > before) return;
    }
}

}  // namespace

double IdentifyToleranceFor(float pixelSizeMm, double pixelsPerMetre) noexcept
{
    constexpr double kFixedPerMetre = 100.0;
    return kFixedPerMetre / pixelSizeMm / pixelsPerMetre;
}

void SearchObjectsAtPoint(Tavrik::ChartLibrary& library, const std::vector<const Tavrik::CellEntry*>& cells,
                          const Tavrik::IntPoint& point, double tolerance, const IdentifyClassFilter& keep,
                          std::vector<IdentifyHit>& hits)
{
    Search(
        library, cells, keep, hits,
        [&](Tavrik::OECFile& cell, Tavrik::OECFile::HitList& found) { cell.HitTestPoint(found, point, tolerance); },
        [&](const Tavrik::CellEntry& entry) {
            if (entry.kind != Tavrik::kCellKindOde) return;
            Tavrik::DataSource* source = library.OpenOdeSource(entry.name);
            if (source == nullptr) return;
            const std::size_t before = hits.size();
            CollectOdeHits(*source, entry.name, point, tolerance, hits);
            for (std::size_t i = before; i < hits.size(); ++i) hits[i].index = static_cast<std::int32_t>(i);
        });
}

void SearchObjectsInBox(Tavrik::ChartLibrary& library, const std::vector<const Tavrik::CellEntry*>& cells,
                        const Tavrik::IntRect& box, const IdentifyClassFilter& keep, std::vector<IdentifyHit>& hits)
{
    // A box searches chart cells only.
    Search(
        library, cells, keep, hits,
        [&](Tavrik::OECFile& cell, Tavrik::OECFile::HitList& found) { cell.HitTestRect(found, box); },
        [](const Tavrik::CellEntry&) {});
}
