#pragma once

// Makes the meshes' engine types known to the registry: D3DMesh (found by its extension
// "d3dmesh"), Handle<D3DMesh>, the keyed value KeyframedValue<Handle<D3DMesh>>, its compressed
// keys and its constant value; the triangle set, the arrays and map a mesh holds, the triangle
// octree with its node and index buffer, Sphere; the mesh render object, its three instance
// records and their arrays. Calling it again changes nothing.
void RegisterMeshTypes();
// Sets what the meshes answer to the libraries below: the renderable module's attach step and
// the animation manager's mesh of an agent (its animated textures and vertices).
// Calling it again changes nothing.
void InstallMeshHooks();

class MoviePlayer;
class Z4Texture;

// What meshes ask of the libraries above them. Each hook is set by the Install<Lib>Hooks() of
// the library named beside it, through SetMeshHooks; start-up calls those installers.
//
// Set on the main thread before the engine runs; read on the main thread.
struct MeshHooks {
    // media: the picture of the movie that plays into a texture entry (the entry's
    // mpMoviePlayer), null while the movie has no frame. Null: meshes show their own textures.
    Z4Texture* (*mpGetMoviePicture)(MoviePlayer* player) = nullptr;

    // Each hook by name with whether it is set, for the start-up check.
    template <class Visit> void ForEach(Visit&& visit) const {
        visit("mpGetMoviePicture", mpGetMoviePicture != nullptr);
    }
};
static_assert(sizeof(MeshHooks) == 1 * sizeof(void (*)()), "a new hook needs its line in ForEach");

const MeshHooks& GetMeshHooks();
// Replaces every hook at once: an installer copies GetMeshHooks(), sets its own and passes it
// back. Install<Lib>Hooks() only (tests excepted).
void SetMeshHooks(const MeshHooks& hooks);
