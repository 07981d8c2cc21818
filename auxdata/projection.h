// A coordinate system for the shapefile import, made with PROJ from a PROJ.4 definition text or
// an EPSG code of the built-in table, and the transformation between two of them.
#pragma once

#include <proj.h>

#include <string>

namespace Tavrik {

// Owns one PROJ context and the coordinate system made in it (absent when PROJ rejected the
// text). Lives for one import on the importer's stack; one thread uses it at a time.
class Projection {
public:
    // Latitude limit in degrees that the import applies to geographic source coordinates: the
    // edge of the square Mercator world.
    static constexpr double kMaxLatitude = 85.08405905;

    // A context without a coordinate system.
    Projection();
    // The coordinate system of a PROJ.4 definition; absent when PROJ rejects the text.
    explicit Projection(const std::string& definition);
    ~Projection();
    Projection(const Projection&) = delete;
    Projection& operator=(const Projection&) = delete;

    // Replaces the coordinate system with the one of the code's definition. An unknown code
    // returns false and changes nothing; a rejected definition returns false and leaves none.
    bool InitFromEpsg(int code);

    bool IsValid() const noexcept { return crs_ != nullptr; }
    // Longitude and latitude (also when the definition adds a datum shift).
    bool IsLatLong() const noexcept;
    PJ* Crs() const noexcept { return crs_; }
    PJ_CONTEXT* Context() const noexcept { return context_; }

    double maxLatitude = kMaxLatitude;

private:
    void Reset(const std::string& definition);

    PJ_CONTEXT* context_ = nullptr;
    PJ* crs_ = nullptr;
};

// The transformation from a source to a target coordinate system, in their natural axis order
// (longitude before latitude, in degrees; easting before northing, in the units of the system).
// It works in the source's PROJ context (each context opens PROJ's database on its own, which
// costs more than a small import), so the source must outlive it.
class ProjectionTransform {
public:
    ProjectionTransform(const Projection& source, const Projection& target);
    ~ProjectionTransform();
    ProjectionTransform(const ProjectionTransform&) = delete;
    ProjectionTransform& operator=(const ProjectionTransform&) = delete;

    bool IsValid() const noexcept { return operation_ != nullptr; }
    // Transforms one vertex in place. False, with the vertex unchanged, when PROJ fails or gives
    // a value that is not finite.
    bool Transform(double& x, double& y) const noexcept;

private:
    PJ* operation_ = nullptr;
};

}  // namespace Tavrik
