#pragma once
// The web pages of the sandbox: the platform's mobile web site (terms of
// service, the certificate-trust help, the account help with its QQ group
// button and the page of every platform's registration steps) and the
// sandbox's own browser games, served by the picture server beside the
// pictures. The mobile site is the picture server's address; a browser
// game is played at "<pictures>/play/<cid>" (the download address the
// sandbox gives H5 games: 点点乐, a tap game), the game that takes a name
// and is played by touch alone (接星星) at "<pictures>/catch/<cid>", and the
// sliding puzzle written with pointer events only (数字华容道) at
// "<pictures>/slide/<cid>".
//
// The pages are files in tools/sandbox/pages/, read when asked for, so an
// edited page shows on the next load.

#include <optional>
#include <string>

class SandboxPages {
public:
    struct Page {
        std::string body;
        std::string contentType;
    };
    // The page at `path` (below the server's address, without the leading
    // slash and the query); none when the sandbox has no page there.
    static std::optional<Page> find(const std::string& path);
    // The folder the page files are read from.
    static std::string directory();
    static void setDirectory(const std::string& directory);
};
