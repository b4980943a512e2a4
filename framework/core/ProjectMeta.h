#pragma once
// The project's meta file as the build tools read it; it carries no field yet.

class ProjectMeta {
public:
    /// No fields.
    template <class F> void fields(F&&) {}
};
