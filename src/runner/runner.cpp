// The runner layer; its parts live in the other files of this folder.
namespace orvane::runner {}
