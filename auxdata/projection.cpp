// PROJ 9 has no calls of the PROJ 4 family: a definition is made a coordinate system with
// "+type=crs", and transformations work in degrees in the systems' normalised axis order.
#include "auxdata/projection.h"

#include "auxdata/epsg_table.h"

#include <cmath>

namespace Tavrik {

namespace {

constexpr char kCrsMarker[] = "+type=crs";

// A PROJ.4 definition describes a projection unless it says it is a coordinate system.
std::string AsCrsDefinition(const std::string& definition) {
    // Text without "+proj", such as WKT, passes unchanged, while "+proj=longlat" becomes
    // "+proj=longlat +type=crs".
    if (definition.find("+proj") == std::string::npos || definition.find(kCrsMarker) != std::string::npos)
        return definition;
    return definition + " " + kCrsMarker;
}

bool IsGeographicType(PJ_TYPE type) noexcept {
    return type == PJ_TYPE_GEOGRAPHIC_2D_CRS || type == PJ_TYPE_GEOGRAPHIC_3D_CRS || type == PJ_TYPE_GEOGRAPHIC_CRS;
}

PJ_CONTEXT* QuietContext() {
    PJ_CONTEXT* context = proj_context_create();
    if (context) proj_log_level(context, PJ_LOG_NONE);
    return context;
}

}  // namespace

Projection::Projection() : context_(QuietContext()) {}

Projection::Projection(const std::string& definition) : context_(QuietContext()) {
    Reset(definition);
}

Projection::~Projection() {
    // The coordinate system goes before the context it was created in.
    if (crs_) proj_destroy(crs_);
    if (context_) proj_context_destroy(context_);
}

// The old system is freed first, so empty or rejected text leaves crs_ null.
void Projection::Reset(const std::string& definition) {
    if (crs_) proj_destroy(crs_);
    crs_ = nullptr;
    if (!context_ || definition.empty()) return;
    PJ* made = proj_create(context_, AsCrsDefinition(definition).c_str());
    // PROJ also builds bare operations from text; only a coordinate system may be kept, and the
    // rest is freed here.
    if (made && !proj_is_crs(made)) {
        proj_destroy(made);
        made = nullptr;
    }
    crs_ = made;
}

bool Projection::InitFromEpsg(int code) {
    // The lookup comes before Reset, so an unknown code keeps the current system.
    const std::string definition = EpsgToProj4(code);
    if (definition.empty()) return false;
    if (!context_) context_ = QuietContext();
    if (!context_) return false;
    Reset(definition);
    return IsValid();
}

bool Projection::IsLatLong() const noexcept {
    if (!crs_) return false;
    const PJ_TYPE type = proj_get_type(crs_);
    if (IsGeographicType(type)) return true;
    // A definition with a datum shift such as +towgs84 becomes a bound system, whose own type
    // doesn't tell degrees from metres; its source system does.
    if (type != PJ_TYPE_BOUND_CRS) return false;
    // PROJ hands back a new object here, which must be destroyed separately from crs_.
    PJ* base = proj_get_source_crs(context_, crs_);
    const bool geographic = base && IsGeographicType(proj_get_type(base));
    if (base) proj_destroy(base);
    return geographic;
}

// Each early return leaves operation_ null, so IsValid and Transform both report false.
ProjectionTransform::ProjectionTransform(const Projection& source, const Projection& target) {
    PJ_CONTEXT* context = source.Context();
    if (!context || !source.IsValid() || !target.IsValid()) return;
    PJ* operation = proj_create_crs_to_crs_from_pj(context, source.Crs(), target.Crs(), nullptr, nullptr);
    if (!operation) return;
    // Normalising returns a separate object, so the first operation is destroyed whether or not
    // this succeeds.
    operation_ = proj_normalize_for_visualization(context, operation);
    proj_destroy(operation);
}

ProjectionTransform::~ProjectionTransform() {
    if (operation_) proj_destroy(operation_);
}

bool ProjectionTransform::Transform(double& x, double& y) const noexcept {
    if (!operation_) return false;
    const PJ_COORD result = proj_trans(operation_, PJ_FWD, proj_coord(x, y, 0, 0));
    // PROJ reports a failed point as HUGE_VAL, so this one test catches errors too. x and y are
    // assigned only after both pass.
    if (!std::isfinite(result.xy.x) || !std::isfinite(result.xy.y)) return false;
    x = result.xy.x;
    y = result.xy.y;
    return true;
}

}  // namespace Tavrik
