// The crash reporter and the update manager will live in this layer; until
// they exist it holds nothing.
namespace orvane::services {}
