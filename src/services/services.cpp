// The services layer; its parts live in the other files of this folder.
namespace orvane::services {}
