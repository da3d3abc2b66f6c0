"""A trading-terminal engine driven by JSON commands.

Create a :class:`Terminal` from a configuration text, then drive it with command texts; every
call answers with a JSON text.
"""

from ._tarvex_terminal import Terminal, __version__

__all__ = ["__version__", "Terminal"]
